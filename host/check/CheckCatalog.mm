#import "CheckCatalog.h"

#import "Checks.h"

const std::vector<CheckInfo>& checkCatalog() {
    static const std::vector<CheckInfo> catalog = {
        {"attach-release",
         "one view shown, then released: no timer of the bundle left on the loop, none fires",
         checkAttachRelease},
        {"two-views",
         "two views of one audio unit, released in each order with the loop running "
         "between: no exception, no crash, no timer left",
         checkTwoViews},
        {"outlives-unit",
         "the audio unit is disposed while its views live and the loop runs on; then the views go",
         checkOutlivesUnit},
        {"late-pool",
         "views let go by an autorelease pool that drains after the audio unit was "
         "disposed",
         checkLatePool},
        {"tracking-mode",
         "the loop runs in a common mode other than the default (a menu being "
         "tracked): every timer of the bundle keeps firing at its period",
         checkTrackingMode},
        {"application-loop",
         "the loop is driven through the Foundation loop (NSRunLoop), in the default and the "
         "tracking mode: every timer of the bundle keeps firing at its period",
         checkApplicationLoop},
        {"host-resize",
         "the host resizes the view's superview: the frame is back within two "
         "periods of the view's slowest timer and stays there (no fight)",
         checkHostResize},
        {"nested-run", "a view released from inside a nested run of the loop started by a callout",
         checkNestedRun},
        {"request-in-callout",
         "a view requested, and another released, from inside a run-loop callout",
         checkRequestInCallout},
        {"cycles",
         "1,000 request/attach/release cycles: no view or timer of the bundle left; "
         "time and resident memory of a whole cycle, beside a bare .xib load's",
         checkCycles},
        {"editor-contract",
         "the editor is opened once with the view as parent, idled once per firing of the "
         "view's pump, closed once when the view goes (components with an editor monitor)",
         checkEditorContract},
    };
    return catalog;
}

const CheckInfo* findCheck(const std::string& name) {
    for (const CheckInfo& check : checkCatalog())
        if (name == check.name)
            return &check;
    return nullptr;
}

std::string checkCatalogText() {
    std::string text = "Checks (--check runs all, or the comma-separated ones named):\n";
    for (const CheckInfo& check : checkCatalog()) {
        std::string name = check.name;
        name.resize(20, ' ');
        text += "  " + name + check.summary + "\n";
    }
    return text;
}
