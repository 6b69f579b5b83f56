// Linked into the programs that can show a screen: loads the window module
// (vpc_window.so) the first time it is needed, from beside the program or
// from the lib directory next to the program's own (the build tree's and an
// installed tree's layout).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "pc/frontend.h"
#include "pc/vpc.h"

namespace vpc::fe {

namespace {

const window_host host = {
    mouse_state,   mouse_virtual_size_of, current_mode,
    source,        scan_of_char,          program_name,
    pc_exit,       dev::video_render,     dev::video_generation,
    dev::key_push, dev::mouse_host_move,  dev::mouse_host_button,
};

// The directory of the program's own file, symlinks resolved; empty when it
// cannot be told, so that no module is taken from wherever the run started.
std::string program_dir()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return {};
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool load(window_module& out, std::string& why)
{
    const std::string dir = program_dir();
    why = std::string("the window front end ") + window_module_file + " cannot be loaded:";
    if (dir.empty()) {
        why += " the directory of this program cannot be told";
        return false;
    }
    for (const std::string& place : {dir + "/", dir + "/../lib/"}) {
        const std::string path = place + window_module_file;
        if (::access(path.c_str(), F_OK) != 0) {
            why += " not in " + place + ";";
            continue;
        }
        // Never closed: SDL2 and libpng stay until the program ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why += std::string(" ") + ::dlerror() + ";";
            continue;
        }
        const auto entry = reinterpret_cast<window_module_entry_fn>(::dlsym(handle, window_module_entry));
        if (entry && entry(window_module_version, &host, &out)) return true;
        why += " " + path + (entry ? " was built for another version of this program;" : " is no window module;");
        ::dlclose(handle);
    }
    why.pop_back();
    return false;
}

// Linked into a program, this file plugs the loader in before main runs.
const bool plugged = (plug_window_loader(load), true);

}  // namespace

}  // namespace vpc::fe
