// The plug-in: an effect with an editor; the SDK answers the host and the view bundle.
#include "MyEditor.h"

class MyEffect : public auwrap::Effect {
public:
    AEffGUIEditor* editor() override { return &myEditor; }

private:
    MyEditor myEditor{*this};
};

AUWRAP_EFFECT_FACTORY(MyEffectFactory, MyEffect)
