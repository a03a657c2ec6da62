/* A library that the fence window run (Fence_Window_Run_Test.cpp: the meadow's recorded walk drawn
 * by llvmpipe's rasterizer threads) preloads into the real program (LD_PRELOAD): it widens the window
 * of llvmpipe's fence race (docs/llvmpipe-fence-race.md) and counts what falls into it, so that the
 * run shows the program's fence holds keep the race shut.
 * - pthread_mutex_destroy answered EBUSY (a mutex destroyed while some thread holds it) is counted,
 *   and the first few are written with the destroying thread's stack.
 * - pthread_cond_broadcast made on one of llvmpipe's rasterizer threads ("llvmpipe-N") sleeps
 *   TESSERY_FENCE_PROBE_DELAY_US microseconds once it has broadcast: inside the fence's signal,
 *   between its count++ and its unlock. Nothing else changes.
 * TESSERY_FENCE_PROBE_LOG names the file the lines go to; at exit the last line reads
 * "fence probe: <destroyed while locked> destroyed while locked, <delays> broadcasts delayed". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Stacks are written for the first few events only: one shows where the driver frees. */
#define STACKS_WRITTEN 8

static int (*Real_Destroy)(pthread_mutex_t*);
static int (*Real_Broadcast)(pthread_cond_t*);
static int g_log = -1;
static useconds_t g_delay_us;
static int g_destroyed_locked;
static int g_delays;
/* Whether this thread is a rasterizer thread: -1 not asked yet. */
static __thread int t_rasterizer = -1;

static void Write_Line(const char* text)
{
    if (g_log >= 0 && write(g_log, text, strlen(text)) < 0) {
        /* Nothing to be done: the count still shows at exit if the file takes it. */
    }
}

__attribute__((constructor)) static void Start_Probe(void)
{
    Real_Destroy = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_destroy");
    /* The condition variables of the current ABI (Mesa's); the oldest version would be another kind. */
    Real_Broadcast = (int (*)(pthread_cond_t*))dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    if (!Real_Broadcast)
        Real_Broadcast = (int (*)(pthread_cond_t*))dlsym(RTLD_NEXT, "pthread_cond_broadcast");
    const char* log = getenv("TESSERY_FENCE_PROBE_LOG");
    if (log)
        g_log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char* delay = getenv("TESSERY_FENCE_PROBE_DELAY_US");
    g_delay_us = delay ? (useconds_t)strtoul(delay, NULL, 10) : 0;
    Write_Line("fence probe: loaded\n");
}

__attribute__((destructor)) static void End_Probe(void)
{
    char line[160];
    snprintf(line, sizeof line, "fence probe: %d destroyed while locked, %d broadcasts delayed\n",
             __atomic_load_n(&g_destroyed_locked, __ATOMIC_RELAXED), __atomic_load_n(&g_delays, __ATOMIC_RELAXED));
    Write_Line(line);
}

int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    const int owner = mutex->__data.__owner;
    const int result = Real_Destroy(mutex);
    if (result == EBUSY) {
        const int event = __atomic_fetch_add(&g_destroyed_locked, 1, __ATOMIC_RELAXED);
        char line[160];
        snprintf(line, sizeof line, "fence probe: mutex %p destroyed while locked (owner tid %d) by tid %ld\n",
                 (void*)mutex, owner, (long)syscall(SYS_gettid));
        Write_Line(line);
        if (event < STACKS_WRITTEN && g_log >= 0) {
            void* frames[24];
            backtrace_symbols_fd(frames, backtrace(frames, 24), g_log);
        }
    }
    return result;
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    const int result = Real_Broadcast(condition);
    if (g_delay_us > 0) {
        if (t_rasterizer < 0) {
            char name[16] = {0};
            pthread_getname_np(pthread_self(), name, sizeof name);
            t_rasterizer = strncmp(name, "llvmpipe-", 9) == 0;
        }
        if (t_rasterizer) {
            __atomic_fetch_add(&g_delays, 1, __ATOMIC_RELAXED);
            usleep(g_delay_us);
        }
    }
    return result;
}
