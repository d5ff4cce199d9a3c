// The program's web site, support address and donate page: the one place that names them.
#pragma once

namespace tesserine {

inline constexpr wchar_t kWebSiteAddress[] = L"https://tesserine.quillsmith.org/";
inline constexpr wchar_t kSupportMailAddress[] = L"support@quillsmith.org";
inline constexpr wchar_t kDonatePage[] = L"https://tesserine.quillsmith.org/donate/";

} // namespace tesserine
