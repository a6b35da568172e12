#pragma once
// Balloon content comes from files others wrote: before it becomes a page
// it keeps only formatting, lists, tables, fonts, images and links. Scripts,
// styles sheets, forms, frames, objects, meta and link elements go (with
// their content where it is code), event attributes go, and href and src
// keep only http, https, mailto, file or relative addresses.
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

KELOVIEW_API CKeloString SanitizeBalloonHtml(const CKeloString& html);

// Whether an address may stay in a link or image: http, https, mailto,
// file, or no scheme at all (entities and control characters are seen
// through first).
KELOVIEW_API bool IsAllowedBalloonUrl(const CKeloString& url);

}  // namespace Kelo::KML
