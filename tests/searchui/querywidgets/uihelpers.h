#pragma once
// Drivers for the query panels' modal boxes (the widget application itself,
// with its Arabic default locale, comes from the test utility library).
#include "searchui/querywidgets/resolvedialog.h"
#include "tests/testutil/uicloser.h"
#include "tests/testutil/widgetapp.h"

#include <functional>

using testutil::armSlowCloser;

// Runs `act` on the first pick list that shows; each call handles one dialog.
inline void onNextPickList(std::function<void(ResolveDialog*)> act)
{
    testutil::onNextShown<ResolveDialog>(std::move(act));
}
