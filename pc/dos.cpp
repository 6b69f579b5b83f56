// Placeholder DOS services: replaced by the DOS name translation.
#include "pc/devices.h"

namespace vpc {
std::string dos_host_path(std::string_view n, bool) { return std::string(n); }
std::FILE* dos_fopen(std::string_view n, const char* m) { return std::fopen(std::string(n).c_str(), m); }
int dos_fclose(std::FILE* f) { return std::fclose(f); }
void dos_close_all() {}
int dos_remove(std::string_view) { return -1; }
int dos_rename(std::string_view, std::string_view) { return -1; }
bool dos_findfirst(std::string_view, dos_find&) { return false; }
bool dos_findnext(dos_find&) { return false; }
int dos_getdrive() { return 2; }
bool dos_setdrive(int) { return false; }
std::string dos_getcwd(int) { return "C:\\"; }
bool dos_chdir(std::string_view) { return false; }
uint16_t dos_date_word(std::time_t) { return 0; }
uint16_t dos_time_word(std::time_t) { return 0; }
uint32_t time_of_day_ms() { return 0; }
int dos_exec(const char*, const std::vector<std::string>&) { return -1; }
namespace dev { void dos_reset_from_settings() {} }
}  // namespace vpc
