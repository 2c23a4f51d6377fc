// The example's editor made lazily, only once the effect has been asked for it: the view
// finds no editor when it attaches, so it never opens it, yet idles and closes it later.
// Every lifecycle check passes; editor-contract must not.
#include "MyEditor.h"

class LateEditorEffect : public auwrap::Effect {
public:
    AEffGUIEditor* editor() override { return asked++ == 0 ? nullptr : &late; }

private:
    int asked = 0;
    MyEditor late{*this};
};

AUWRAP_EFFECT_FACTORY(LateEditorFactory, LateEditorEffect)
