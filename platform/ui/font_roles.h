#pragma once
// Font faces named by templates and resource texts are roles: each known
// Windows face stands for one installed family (a sans-serif face with
// Japanese glyphs for the user-interface faces, a serif one, a monospaced
// one). Role names count as installed; any other name is asked of
// fontconfig and, when present, used as it stands.
#include <string>

#include "platform/ui/kwin_export.h"

namespace kwin {

enum class font_role { none, sans, serif, mono };

KWIN_API font_role role_of_face(const std::u16string& face);
// True for a role name or a family fontconfig knows.
KWIN_API bool face_installed(const std::u16string& face);
// The family to draw a face with (UTF-8): the role's family, the face itself
// when installed, else the sans-serif family.
KWIN_API std::string resolve_face(const std::u16string& face);

// The families behind the roles.
inline constexpr const char* SANS_FAMILY = "Noto Sans CJK JP";
inline constexpr const char* SERIF_FAMILY = "Noto Serif CJK JP";
inline constexpr const char* MONO_FAMILY = "Noto Sans Mono CJK JP";

}  // namespace kwin
