#pragma once

// Command-line overrides of the collection settings: "--set KEY=VALUE" names
// one key of section "Condition", "Collection" or "Network" of config.ini and
// gives it a value for this call only. The overrides go into the profile held in memory;
// the file itself is never written by them.

#include <string>
#include <string_view>
#include <vector>

namespace quellix {

class ProfileFile;

// True when key is a key of section "Condition" or "Collection".
bool IsConditionOrCollectionKey(std::string_view key);

// Applies one "KEY=VALUE" (UTF-8, as typed on the command line) to the profile
// in memory: the value is turned into GBK and written under its section.
// Index keys (m_cid, m_sort, m_sc, m_ec, m_loc, m_pagesize) take a whole
// number inside their list, truth keys (m_7days, the service flags and the
// thirteen field boxes) a whole number, network keys a whole number in their
// range (NetworkSettings.h). Returns false with *error (UTF-8) on an
// unknown key, a missing "=", or a value of the wrong kind.
bool ApplyConditionOverride(ProfileFile& profile, std::string_view keyValueUtf8, std::string* error);

// Takes every "--set KEY=VALUE" and "--set=KEY=VALUE" out of args, in order,
// and applies it with ApplyConditionOverride. The other arguments stay in args
// in their order. Returns false with *error set at the first bad one.
bool TakeSetArguments(std::vector<std::string>& args, ProfileFile& profile, std::string* error);

}  // namespace quellix
