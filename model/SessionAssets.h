#pragma once

#include "model/Session.h"

#include <functional>
#include <memory>

namespace vesk
{

/** Calls visit with the asset of every clip of the session, those of the versions too, and
    every frozen render (null ones included). */
void forEachAsset (const Session& session, const std::function<void (const std::shared_ptr<Asset>&)>& visit);

} // namespace vesk
