/* A stand-in for the publisher's client library: every entry point it exports appends one line
 * to a log that the tests read back through RecordingClient_Log. Built three times:
 * RECORDING_CLIENT_VARIANT names the build in each line, RECORDING_CLIENT_PARTIAL leaves out
 * entry points 1, 4, 6 and 19. Written in C to hold the library to the plain C binding. */

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char g_log[65536];
static size_t g_used;
static int32_t g_answer = 1;

static void Append(const char* text) {
    size_t n = strlen(text);
    if (g_used + n >= sizeof g_log) n = sizeof g_log - 1 - g_used;
    memcpy(g_log + g_used, text, n);
    g_used += n;
    g_log[g_used] = '\0';
}

static void AppendF(const char* format, double value) {
    char buf[64];
    snprintf(buf, sizeof buf, format, value);
    Append(buf);
}

static void AppendInt(int32_t value) {
    char buf[32];
    snprintf(buf, sizeof buf, " %d", (int)value);
    Append(buf);
}

/* UTF-16 text, ASCII as it is and anything else as \uXXXX; a null pointer as "(null)". */
static void AppendWide(const uint16_t* text) {
    char buf[8];
    if (!text) {
        Append("(null)");
        return;
    }
    for (; *text; ++text) {
        if (*text >= 0x20 && *text < 0x7F) {
            buf[0] = (char)*text;
            buf[1] = '\0';
        } else {
            snprintf(buf, sizeof buf, "\\u%04X", (unsigned)*text);
        }
        Append(buf);
    }
}

static void Begin(int ordinal) {
    char buf[32];
    snprintf(buf, sizeof buf, "%s %d", RECORDING_CLIENT_VARIANT, ordinal);
    Append(buf);
}

EXPORT const char* RecordingClient_Log(void) { return g_log; }
EXPORT void RecordingClient_Reset(void) {
    g_used = 0;
    g_log[0] = '\0';
    g_answer = 1;
}
EXPORT void RecordingClient_SetAnswer(int32_t answer) { g_answer = answer; }

#ifndef RECORDING_CLIENT_PARTIAL
EXPORT int32_t KRTVClient_Ordinal1(const uint8_t* block) {
    char buf[4];
    Begin(1);
    Append(" ");
    for (int i = 0; i < 56; ++i) {
        snprintf(buf, sizeof buf, "%02X", block[i]);
        Append(buf);
    }
    Append("\n");
    return g_answer;
}

EXPORT void KRTVClient_Ordinal4(const uint16_t* text) {
    Begin(4);
    Append(" ");
    AppendWide(text);
    Append("\n");
}

EXPORT void KRTVClient_Ordinal6(double time, const uint16_t* game, double value,
                                const uint16_t* event) {
    Begin(6);
    AppendF(" %g ", time);
    AppendWide(game);
    AppendF(" %g ", value);
    AppendWide(event);
    Append("\n");
}

EXPORT void KRTVClient_Ordinal19(const uint16_t* kind, double time, const uint16_t* const* names,
                                 const uint16_t* const* values, int32_t count, int32_t tag) {
    Begin(19);
    Append(" ");
    AppendWide(kind);
    AppendF(" %g", time);
    AppendInt(count);
    Append(" ");
    for (int32_t i = 0; i < count; ++i) {
        if (i) Append(",");
        AppendWide(names[i]);
        Append("=");
        AppendWide(values[i]);
    }
    AppendInt(tag);
    Append("\n");
}
#endif

EXPORT void KRTVClient_Ordinal11(double time, const uint16_t* player, int32_t button,
                                 int32_t pressed, int32_t x, int32_t y, int32_t tag) {
    Begin(11);
    AppendF(" %g ", time);
    AppendWide(player);
    AppendInt(button);
    AppendInt(pressed);
    AppendInt(x);
    AppendInt(y);
    AppendInt(tag);
    Append("\n");
}

EXPORT void KRTVClient_Ordinal12(double time, const uint16_t* player, int32_t key,
                                 int32_t pressed, int32_t tag) {
    Begin(12);
    AppendF(" %g ", time);
    AppendWide(player);
    AppendInt(key);
    AppendInt(pressed);
    AppendInt(tag);
    Append("\n");
}

EXPORT void KRTVClient_Ordinal27(void) {
    Begin(27);
    Append("\n");
}
