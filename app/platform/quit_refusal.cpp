/*
 * Ties the refusal to an object's lifetime, keeping the handler so both calls reach the same one.
 */
#include "platform/quit_refusal.h"

#include "platform/platform_registry.h"
#include "platform/quit_requests.h"

QuitRefusal::QuitRefusal() : _requests(PlatformRegistry::instance().quitRequestsIfRegistered())
{
    if (_requests)
        _requests->setRefused(true);
}

QuitRefusal::~QuitRefusal()
{
    if (_requests)
        _requests->setRefused(false);
}
