/*
 * Registers for the parameter's changes in the constructor and, on destruction, drops any pending
 * callback before letting go.
 */
#include "ui/style/ParameterChangeLink.h"

ParameterChangeLink::ParameterChangeLink (MidiParam& parameter, std::function<void()> callback)
    : param (&parameter), onChange (std::move (callback))
{
    parameter.addListener (this);
}

ParameterChangeLink::~ParameterChangeLink()
{
    cancelPendingUpdate();
    if (auto* p = param.get())
        p->removeListener (this);
}
