#include "calcloader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korsel {

namespace {

std::string programFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::unique_ptr<CalcAutomation> failed(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return nullptr;
}

}  // namespace

std::unique_ptr<CalcAutomation> loadCalcAutomation(std::string* why, const std::string& folder)
{
    const std::string path = (folder.empty() ? programFolder() : folder) + "/" + kCalcModuleFile;
    if (!std::filesystem::exists(path))
        return failed(why, "нет модуля связи с офисом: " + path);
    // Never closed: the wrappers' code lives in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // The loader's own text is English: it goes to the terminal only.
        if (const char* err = dlerror())
            std::fprintf(stderr, "korsel: %s\n", err);
        return failed(why, "модуль связи с офисом не загружается: " + path);
    }
    using VersionFn = int (*)();
    using CreateFn = CalcAutomation* (*)();
    const auto version = reinterpret_cast<VersionFn>(dlsym(module, "korsel_calc_version"));
    const auto create = reinterpret_cast<CreateFn>(dlsym(module, "korsel_calc_create"));
    if (!version || !create)
        return failed(why, "это не модуль связи с офисом: " + path);
    if (version() != kCalcModuleVersion)
        return failed(why, "модуль связи с офисом другой версии: " + path);
    std::unique_ptr<CalcAutomation> calc(create());
    if (!calc)
        return failed(why, "модуль связи с офисом не создал объект");
    return calc;
}

}  // namespace korsel
