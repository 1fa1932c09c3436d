// Enumerating a key's subkeys by index 0, 1, 2 ..., as registration code walks HKCR\CLSID: each call
// steps on from the last, so a walk is linear in the count.
#include <gxwin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

static void RegistryEnumSubkeys(benchmark::State& state) {
    gx::RegistrySetFile(""); // in memory
    gx::RegistryImport("GXREG 1\n");
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\GxBench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "{%08X-0000}", unsigned(i) * 2654435761u);
        HKEY sub = nullptr;
        RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
        RegCloseKey(sub);
    }
    for (auto _ : state) {
        char name[64];
        DWORD index = 0, chars = sizeof name;
        while (RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            ++index;
            chars = sizeof name;
        }
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * count);
    RegCloseKey(key);
    gx::RegistryImport("GXREG 1\n");
}
BENCHMARK(RegistryEnumSubkeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
