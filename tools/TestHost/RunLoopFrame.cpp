/*
 * Acts as a host's run loop: it polls the descriptors that a view registered and calls each
 * readable one's handler on the calling thread. registerEventHandler appends a handler and
 * descriptor pair, and unregisterEventHandler drops every pair for that handler. Handlers run only
 * while the host keeps calling idle().
 */
#include "RunLoopFrame.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

void RunLoopFrame::idle()
{
    std::vector<pollfd> fds;
    for (const auto& entry : handlers)
        fds.push_back ({ entry.second, POLLIN, 0 });
    // poll waits at most 5 ms. When no handler is registered, the call returns at once without
    // polling.
    if (! fds.empty() && ::poll (fds.data(), fds.size(), 5) > 0)
    {
        // A handler may unregister itself (and all) while it runs: each ready one is looked up again first.
        const auto ready = handlers;
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0
                && std::find (handlers.begin(), handlers.end(), ready[i]) != handlers.end())
                ready[i].first->onFDIsSet (ready[i].second);
    }
}

Steinberg::tresult PLUGIN_API RunLoopFrame::queryInterface (const Steinberg::TUID iid, void** obj)
{
    const auto is = [&iid] (const Steinberg::TUID other) { return std::memcmp (iid, other, sizeof (Steinberg::TUID)) == 0; };
    // FUnknown is answered with the IPlugFrame base, the first of the two bases.
    if (is (Steinberg::FUnknown_iid) || is (Steinberg::IPlugFrame_iid))
        *obj = static_cast<Steinberg::IPlugFrame*> (this);
    else if (is (Steinberg::Linux::IRunLoop_iid))
        *obj = static_cast<Steinberg::Linux::IRunLoop*> (this);
    else
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RunLoopFrame::registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd)
{
    handlers.emplace_back (handler, fd);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API RunLoopFrame::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& entry) { return entry.first == handler; }),
                    handlers.end());
    return Steinberg::kResultOk;
}
