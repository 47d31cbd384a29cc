// ============================================================================
//  zBenchLua.h - Lua 5.4 as the peer of script benchmarks: Debian's
//  liblua5.4, loaded at run time so that the build needs no Lua. `state` is
//  null when the library or the chunk does not load.
// ============================================================================
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The few entry points of the Lua library the comparison needs.
struct zTLua {
    // The state is only passed back to the library, so an opaque void is enough and lua.h is not
    // needed.
    typedef void lua_State;
    // These first eight have no initialiser and hold nothing usable when the library is not found,
    // so test `state` before calling through them.
    lua_State*  (*newstate)();
    void        (*openlibs)(lua_State*);
    int         (*loadstring)(lua_State*, const char*);
    // lua_pcall is a macro in Lua 5.4, with no symbol to look up, so the function under it is
    // used; the last two arguments, a continuation's context and function, are passed as 0 and
    // null.
    int         (*pcallk)(lua_State*, int, int, int, intptr_t, void*);
    int         (*getglobal)(lua_State*, const char*);
    void        (*pushinteger)(lua_State*, long long);
    long long   (*tointegerx)(lua_State*, int, int*);
    void        (*settop)(lua_State*, int);
    // For C functions called from Lua; null when the library lacks them.
    typedef int (*lua_CFunction)(lua_State*);
    void        (*pushcclosure)(lua_State*, lua_CFunction, int) = nullptr;
    void        (*setglobal)(lua_State*, const char*) = nullptr;
    const char* (*tolstring)(lua_State*, int, size_t*) = nullptr;
    void        (*pushlightuserdata)(lua_State*, void*) = nullptr;
    void*       (*touserdata)(lua_State*, int) = nullptr;
    double      (*tonumberx)(lua_State*, int, int*) = nullptr;
    lua_State*  state = nullptr;

    explicit zTLua(const char* chunk)
    {
        // The versioned name comes with the runtime package; the plain one is tried second.
        void* lib = dlopen("liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            lib = dlopen("liblua5.4.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        newstate = reinterpret_cast<decltype(newstate)>(dlsym(lib, "luaL_newstate"));
        openlibs = reinterpret_cast<decltype(openlibs)>(dlsym(lib, "luaL_openlibs"));
        loadstring = reinterpret_cast<decltype(loadstring)>(dlsym(lib, "luaL_loadstring"));
        pcallk = reinterpret_cast<decltype(pcallk)>(dlsym(lib, "lua_pcallk"));
        getglobal = reinterpret_cast<decltype(getglobal)>(dlsym(lib, "lua_getglobal"));
        pushinteger = reinterpret_cast<decltype(pushinteger)>(dlsym(lib, "lua_pushinteger"));
        tointegerx = reinterpret_cast<decltype(tointegerx)>(dlsym(lib, "lua_tointegerx"));
        settop = reinterpret_cast<decltype(settop)>(dlsym(lib, "lua_settop"));
        pushcclosure = reinterpret_cast<decltype(pushcclosure)>(dlsym(lib, "lua_pushcclosure"));
        setglobal = reinterpret_cast<decltype(setglobal)>(dlsym(lib, "lua_setglobal"));
        tolstring = reinterpret_cast<decltype(tolstring)>(dlsym(lib, "lua_tolstring"));
        pushlightuserdata = reinterpret_cast<decltype(pushlightuserdata)>(dlsym(lib, "lua_pushlightuserdata"));
        touserdata = reinterpret_cast<decltype(touserdata)>(dlsym(lib, "lua_touserdata"));
        tonumberx = reinterpret_cast<decltype(tonumberx)>(dlsym(lib, "lua_tonumberx"));
        // The six pointers for C functions are left out of this test: without them scripts still
        // run, and HasCFunctions tells the difference.
        if (!newstate || !openlibs || !loadstring || !pcallk || !getglobal || !pushinteger || !tointegerx || !settop)
            return;
        state = newstate();
        openlibs(state);
        // loadstring compiles the chunk and leaves it on the stack as a function; pcallk then runs
        // it, which defines the globals that Call looks up. Either one failing makes `state` null.
        if (loadstring(state, chunk) != 0 || pcallk(state, 0, 0, 0, 0, nullptr) != 0)
            state = nullptr;
    }

    // True when C functions can be registered and can read their arguments.
    bool HasCFunctions() const
    {
        return state && pushcclosure && setglobal && tolstring && pushlightuserdata && touserdata && tonumberx;
    }

    // Needs a non-null `state`. Call("f", {3, 4}) pushes f, 3 and 4; pcallk takes the two
    // arguments and the function off and leaves one result on top. An error in the script returns
    // -1, the same as a function that returns -1.
    long long Call(const char* function, std::initializer_list<long long> args)
    {
        getglobal(state, function);
        for (long long arg : args)
            pushinteger(state, arg);
        if (pcallk(state, static_cast<int>(args.size()), 1, 0, 0, nullptr) != 0) {
            // Drops the error message that pcallk left on the stack.
            settop(state, 0);
            return -1;
        }
        // With null for the success flag, a result that does not convert to an integer reads as 0.
        long long result = tointegerx(state, -1, nullptr);
        // Emptying the stack keeps it from growing over a benchmark's many calls.
        settop(state, 0);
        return result;
    }
};

