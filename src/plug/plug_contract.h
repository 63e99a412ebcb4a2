// The binary contract between the plug-in library and a host: the exported
// entry point, the plug-in object and its operation table, the descriptor,
// the host object and its requests, the host menu entry and the stream the
// state travels through.
//
// This header stands alone (only platform/api.h for the calling convention)
// so that hosts and tests built apart from the library can include it.
//
// Layout: every field is a fixed-width little-endian word. On 32-bit targets
// each offset is the contract's; on 64-bit targets only the words that carry
// pointers or handles widen to pointer size (VpWord), everything else stays
// 32-bit. Every offset is checked below for both widths.
//
// Threads and what each call may do are stated below, slot by slot and id
// by id; velto_plug.h, native_plug.h and switchable_effect.h say how this library
// keeps to it. The words used:
// - UI thread: the host's user-interface thread, the one that called
//   CreatePlugInstance for the instance. It runs the message loop.
// - audio thread: the host's audio thread; any one thread at a time.
// - "during ProcessBlock": whether the host may make the call while a
//   ProcessBlock of the same instance runs on the audio thread.
// - No exception leaves any slot; a slot that fails returns what it says a
//   failure returns.
//
// Calling order: CreatePlugInstance first, every other call on an object
// it returned; PM_SAMPLE_RATE before audio at any rate other than
// VP_INITIAL_SAMPLE_RATE; Discard last, no call reaches the object after it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/api.h"

#ifdef __cplusplus
extern "C" {
#endif

// A word that carries a pointer or a window handle.
typedef intptr_t VpWord;
#ifdef __cplusplus
typedef char16_t VpChar16;
#else
typedef uint16_t VpChar16;
#endif

struct TVeltoPlugObject;
struct THostLink;
struct IStream;

// The sample rate every instance starts at; the host sends PM_SAMPLE_RATE
// only when its rate differs.
enum { VP_INITIAL_SAMPLE_RATE = 44100 };

// ---- Plug-in messages (HandleMessage ids) ----
// All of them: the UI thread only, and each may arrive while ProcessBlock
// runs (the audio path reads only atomic words the messages publish). Every
// id answers 0 unless stated; an unknown id answers 0 and does nothing.
enum {
    // value: the host window to show the editor in, 0 to hide it. Creates
    // or reparents windows (allocates, may block on the window system);
    // EditorWindow in the object is then the editor's root panel.
    PM_EDITOR = 0,
    // Clears the filter state: a request the next block honours, so the
    // block that runs is not raced. Lock-free, allocates nothing.
    PM_RESET = 2,
    // value: samples per second; 0, negative or beyond 32 bits is ignored
    // (the previous rate stays). The new coefficients are published as one
    // atomic word: lock-free, allocates nothing.
    PM_SAMPLE_RATE = 4,
    // index: a navigation command code, value: its argument, for the
    // toolkit's open popup menu. Answers 1 when the menu took the command,
    // 0 when it did not or no menu is open. May repaint (allocates).
    PM_NAVIGATE = 23,
    // value: a host-owned TEditorSnapshot whose ShownWidth is 0. Paints the
    // shown editor into the host's buffer, then writes ShownWidth and
    // ShownHeight; no editor shown, no buffer or a failed paint leaves
    // 0 x 0. Allocates.
    PM_SNAPSHOT = 35,
};

// ---- AccessParam flags ----
// A bit set; AccessParam returns the parameter's value after the call.
// Applied in this order: PF_FROM_FULL_RANGE, then PF_SET or (without it)
// PF_GET, then PF_UPDATE_CONTROL, then PF_HINT. Any combination is valid;
// PF_SET wins over PF_GET when both are given, and flags 0 returns value
// unchanged. The library's own callers use PF_GET then PF_SET |
// PF_UPDATE_CONTROL (construction, state load) and PF_SET | PF_HINT |
// PF_UPDATE_CONTROL (the editor's switch).
enum {
    // Store value as the parameter's value (an atomic word).
    PF_SET = 0x1,
    // Return the stored value; value is not read.
    PF_GET = 0x2,
    // Show the parameter's hint ("On" or "Off" for the switch) through
    // PostHintText; off the UI thread it is left for the UI thread.
    PF_HINT = 0x4,
    // Move the editor's control to value without notifying; off the UI
    // thread it is left for the UI thread. The control clamps to its
    // range; the stored value keeps what was passed.
    PF_UPDATE_CONTROL = 0x10,
    // value is on the 0..65536 scale: mapped to the control's range first,
    // round(value / 65536 x (Max - Min)) + Min, ties to even.
    PF_FROM_FULL_RANGE = 0x20,
};

// ---- NameOf sections ----
// NS_PARAM: index is a parameter index; the name is its control's long hint.
enum { NS_PARAM = 0 };

// ---- Host request ids ----
// Request (host, tag, id, index, value) goes from the plug-in to the host;
// tag is always the instance's HostTag. Texts the plug-in passes are valid
// only during the call; texts the host returns are copied at once. A host
// that does not know an id returns 0. The plug-in sends every request on
// the UI thread (never from the audio thread, never inside ProcessBlock);
// the host may block in them, the plug-in holds no lock of its own while it
// waits.
enum {
    // index: the parameter of the menu, value: the entry number the user
    // chose from the host's entries (HM_MENU_ENTRY). Result not used.
    HM_MENU_COMMAND = 0,
    // 0, 0. The first request of every instance, during
    // CreatePlugInstance. Result not used.
    HM_ATTACH = 13,
    // index: parameter, value: entry number from 0. Returns a pointer to a
    // THostMenuEntry read at once, or 0 when there are no more entries.
    HM_MENU_ENTRY = 18,
    // 0, value: zero-terminated UTF-8 status text (progress). Result not
    // used.
    HM_STATUS_TEXT = 22,
    // 0, 0, during CreatePlugInstance. Returns a zero-terminated UTF-8
    // text naming the instance, copied at once; 0 is an empty text.
    HM_INSTANCE_TEXT = 29,
    // 0, 1: the last request of construction. Result not used.
    HM_SETUP_DONE = 33,
    // 0, 0, during CreatePlugInstance. Returns the window the library's
    // top-level windows belong to; 0 leaves them without one.
    HM_MAIN_WINDOW = 46,
    // 0, 0: the library's message loop is idle (sent to the first living
    // instance only). Result not used.
    HM_IDLE = 59,
    // 0, 0, during CreatePlugInstance. Returns a pointer the library only
    // keeps for the host; 0 is kept as well.
    HM_PATH_MANAGER = 71,
    // Recorded by the side-channel lists as their kind, never sent.
    HM_SIDE_INPUTS = 72,
    HM_SIDE_OUTPUTS = 73,
};

// ---- Plug-in operation table ----
// Slot by slot (the host calls 0 to 7; 8 to 19 answer 0; 20 to 22 are the
// library's own):
// 0 Discard: UI thread, never during ProcessBlock (the host stops audio
//   first) and last. Frees the editor, the renderer and everything the
//   instance owns: blocks on the window system, frees memory.
// 1 HandleMessage (id, index, value): as each PM_* id says. Returns the
//   id's answer; 0 is "nothing to report" (and every unknown id). Before
//   the message it runs the work other threads left for the UI thread,
//   which may lock and allocate.
// 2 Pulse: any thread, also during ProcessBlock; does nothing and returns.
// 3 TransferState (stream, saving): any thread, not concurrently with
//   itself, also during ProcessBlock. Saving writes 8 bytes (version 1, the
//   switch) through Write; loading reads them through Read and moves the
//   control as AccessParam does. An empty, short or failing stream, or a
//   newer version, leaves the state as it was. May block in the host's
//   stream; locks and allocates only on the UI thread (posted work).
// 4 NameOf (section, index, value, buffer): any thread, also during
//   ProcessBlock. Writes the zero-terminated UTF-8 name (a short word,
//   "Status") into the host's buffer; an unknown section or index or a null
//   buffer leaves the buffer alone. Takes no lock; allocates the text.
// 5 ReceiveEvent (kind, value, flags): UI thread (the stored value is a
//   plain word), also during ProcessBlock. Kind 1 stores value; flags are
//   not read. Always 0.
// 6 AccessParam (index, value, flags): any thread, the audio thread
//   included, also during ProcessBlock. Lock-free and allocation-free off
//   the UI thread (control and hint work waits in atomic words and one
//   wake-up message goes to the UI thread). Returns the parameter's value
//   after the call; value itself for an index out of range or a failure.
// 7 ProcessBlock (source, destination, frames): the audio thread, one
//   block at a time per instance. Interleaved stereo 32-bit floats (left,
//   right), frames counts pairs; source and destination may be the same
//   buffer. Never blocks, locks or allocates; a null buffer or frames <= 0
//   does nothing.
typedef void(VELTO_CALL* TSlotDiscard)(struct TVeltoPlugObject* self);
typedef VpWord(VELTO_CALL* TSlotHandleMessage)(struct TVeltoPlugObject* self, int32_t id, int32_t index, VpWord value);
typedef void(VELTO_CALL* TSlotPulse)(struct TVeltoPlugObject* self);
typedef void(VELTO_CALL* TSlotTransferState)(struct TVeltoPlugObject* self, struct IStream* stream, int32_t saving);
typedef void(VELTO_CALL* TSlotNameOf)(struct TVeltoPlugObject* self, int32_t section, int32_t index, int32_t value,
                                      char* buffer);
typedef int32_t(VELTO_CALL* TSlotReceiveEvent)(struct TVeltoPlugObject* self, int32_t kind, int32_t value,
                                               int32_t flags);
typedef int32_t(VELTO_CALL* TSlotAccessParam)(struct TVeltoPlugObject* self, int32_t index, int32_t value,
                                              int32_t flags);
typedef void(VELTO_CALL* TSlotProcessBlock)(struct TVeltoPlugObject* self, const float* source, float* destination,
                                            int32_t frames);
// Slots 8 to 19 are not implemented by this library; each returns 0 at
// once, on any thread, without locking or allocating.
typedef int32_t(VELTO_CALL* TSlotUnused)(struct TVeltoPlugObject* self);
// Slots 20 to 22 are called only from inside the library. Texts are UTF-16.
// 20 PostHint (text): any thread; on the UI thread the text goes to the
//   host's PostHintText at once, elsewhere it is queued for the UI thread
//   (locks and allocates: not for the audio thread).
// 21 NamePath: UI thread; the text belongs to the object and lives until
//   the next call. Allocates.
// 22 EditorTick: UI thread, once per display frame while the editor is
//   shown, also during ProcessBlock; may paint.
typedef void(VELTO_CALL* TSlotPostHint)(struct TVeltoPlugObject* self, const VpChar16* text);
typedef const VpChar16*(VELTO_CALL* TSlotNamePath)(struct TVeltoPlugObject* self);
typedef void(VELTO_CALL* TSlotEditorTick)(struct TVeltoPlugObject* self);

enum { VP_HOST_SLOT_COUNT = 20, VP_SLOT_COUNT = 23 };

typedef struct TVeltoPlugTable {
    TSlotDiscard Discard;             // 0
    TSlotHandleMessage HandleMessage; // 1
    TSlotPulse Pulse;                 // 2
    TSlotTransferState TransferState; // 3
    TSlotNameOf NameOf;               // 4
    TSlotReceiveEvent ReceiveEvent;   // 5
    TSlotAccessParam AccessParam;     // 6
    TSlotProcessBlock ProcessBlock;   // 7
    TSlotUnused Unused[12];           // 8 to 19
    TSlotPostHint PostHint;           // 20
    TSlotNamePath NamePath;           // 21
    TSlotEditorTick EditorTick;       // 22
} TVeltoPlugTable;

// ---- Descriptor ----
typedef struct TPlugDescriptor {
    int32_t InfoVersion;     // 1
    const char* DisplayName; // two words, 8-bit text
    const char* CompactName; // the second word of DisplayName
    uint32_t HostOptions;    // 0x00400000
    int32_t ParamCount;      // 1
    uint32_t Reserved[33];
} TPlugDescriptor;

// ---- Plug-in object, as the host reads it ----
typedef struct TVeltoPlugObject {
    const TVeltoPlugTable* Table;
    VpWord HostTag;                    // passed back with every host request
    const TPlugDescriptor* Descriptor; // static, never freed
    VpWord EditorWindow;               // the editor's root panel, 0 until PM_EDITOR
    uint32_t Reserved[33];             // left zero
    struct THostLink* Host;
    // Fields private to the plug-in follow.
} TVeltoPlugObject;

// ---- Host object ----
// Host slots, called by the plug-in on the UI thread (never from the audio
// thread): 0 Request (the HM_* ids above; returns what the id says, 0 for
// an unknown id); 1 NotifyParamEdited (index, value): the user changed a
// parameter in the editor, before the plug-in applies it, result not read;
// 2 PostHintText (text): the hint of the control under the mouse, UTF-8,
// valid during the call only, result not read. An empty slot is skipped.
typedef VpWord(VELTO_CALL* THostRequest)(struct THostLink* host, VpWord tag, int32_t id, int32_t index, VpWord value);
typedef int32_t(VELTO_CALL* THostNotifyParamEdited)(struct THostLink* host, VpWord tag, int32_t index, int32_t value);
typedef int32_t(VELTO_CALL* THostPostHintText)(struct THostLink* host, VpWord tag, const char* text);

typedef struct THostLinkTable {
    THostRequest Request;                     // 0
    THostNotifyParamEdited NotifyParamEdited; // 1
    THostPostHintText PostHintText;           // 2
} THostLinkTable;

// The host builds this; the plug-in reads Table and AppWindow only. Words 1
// and 2 belong to the host.
typedef struct THostLink {
    const THostLinkTable* Table;
    VpWord HostWord1;
    VpWord HostWord2;
    VpWord AppWindow;
} THostLink;

// Returned by HM_MENU_ENTRY; read at once, no pointer kept.
typedef struct THostMenuEntry {
    const char* Caption; // zero-terminated UTF-8, "-" is a separator line
    uint32_t Flags;      // bit 0 disabled, bit 1 checked
} THostMenuEntry;

enum { HME_DISABLED = 0x1, HME_CHECKED = 0x2 };

// Host-owned record of PM_SNAPSHOT.
typedef struct TEditorSnapshot {
    VpWord PixelBuffer;
    int32_t BufferWidth;
    int32_t BufferHeight;
    int32_t Unused;
    int32_t ShownWidth;
    int32_t ShownHeight;
} TEditorSnapshot;

// ---- Stream of the saved state ----
// Laid out as the platform's COM stream up to Write; the plug-in calls only
// Read and Write. Write gets a null count-out pointer; Read gets one, since
// the system's memory streams answer S_OK to a short read. Counts are 32-bit.
typedef struct IStreamTable {
    int32_t(VELTO_CALL* QueryInterface)(struct IStream* self, const void* iid, void** object);
    uint32_t(VELTO_CALL* AddRef)(struct IStream* self);
    uint32_t(VELTO_CALL* Release)(struct IStream* self);
    int32_t(VELTO_CALL* Read)(struct IStream* self, void* data, uint32_t count, uint32_t* done);
    int32_t(VELTO_CALL* Write)(struct IStream* self, const void* data, uint32_t count, uint32_t* done);
} IStreamTable;

typedef struct IStream {
    const IStreamTable* Table;
} IStream;

// ---- Entry point ----
// Constructs one instance and returns its object, or null when the instance
// cannot be made. The host object must answer requests during the call.
typedef TVeltoPlugObject*(VELTO_CALL* TCreatePlugInstance)(THostLink* host, VpWord tag);
#define VP_ENTRY_POINT_NAME "CreatePlugInstance"

#ifdef __cplusplus
} // extern "C"
#endif

// ---- Layout checks ----
#define VP_W ((size_t)sizeof(void*)) // width of a pointer-carrying word
#ifdef __cplusplus
#define VP_CHECK static_assert
#else
#define VP_CHECK _Static_assert
#endif

VP_CHECK(sizeof(VpWord) == sizeof(void*), "handle words are pointer-sized");
VP_CHECK(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit target");

VP_CHECK(offsetof(TVeltoPlugTable, Discard) == 0 * VP_W, "slot 0");
VP_CHECK(offsetof(TVeltoPlugTable, HandleMessage) == 1 * VP_W, "slot 1");
VP_CHECK(offsetof(TVeltoPlugTable, Pulse) == 2 * VP_W, "slot 2");
VP_CHECK(offsetof(TVeltoPlugTable, TransferState) == 3 * VP_W, "slot 3");
VP_CHECK(offsetof(TVeltoPlugTable, NameOf) == 4 * VP_W, "slot 4");
VP_CHECK(offsetof(TVeltoPlugTable, ReceiveEvent) == 5 * VP_W, "slot 5");
VP_CHECK(offsetof(TVeltoPlugTable, AccessParam) == 6 * VP_W, "slot 6");
VP_CHECK(offsetof(TVeltoPlugTable, ProcessBlock) == 7 * VP_W, "slot 7");
VP_CHECK(offsetof(TVeltoPlugTable, Unused) == 8 * VP_W, "slots 8 to 19");
VP_CHECK(offsetof(TVeltoPlugTable, PostHint) == 20 * VP_W, "slot 20");
VP_CHECK(offsetof(TVeltoPlugTable, NamePath) == 21 * VP_W, "slot 21");
VP_CHECK(offsetof(TVeltoPlugTable, EditorTick) == 22 * VP_W, "slot 22");
VP_CHECK(sizeof(TVeltoPlugTable) == 23 * VP_W, "23 slots");

VP_CHECK(offsetof(THostLinkTable, Request) == 0 * VP_W, "host slot 0");
VP_CHECK(offsetof(THostLinkTable, NotifyParamEdited) == 1 * VP_W, "host slot 1");
VP_CHECK(offsetof(THostLinkTable, PostHintText) == 2 * VP_W, "host slot 2");

VP_CHECK(sizeof(THostLinkTable) == 3 * VP_W, "3 host slots");

VP_CHECK(offsetof(THostLink, Table) == 0 * VP_W, "host: table");
VP_CHECK(offsetof(THostLink, HostWord1) == 1 * VP_W, "host: word 1");
VP_CHECK(offsetof(THostLink, HostWord2) == 2 * VP_W, "host: word 2");
VP_CHECK(offsetof(THostLink, AppWindow) == 3 * VP_W, "host: AppWindow");
VP_CHECK(sizeof(THostLink) == 4 * VP_W, "host: 4 words");

VP_CHECK(offsetof(THostMenuEntry, Caption) == 0, "menu entry: caption");
VP_CHECK(offsetof(TEditorSnapshot, PixelBuffer) == 0, "snapshot: PixelBuffer");
VP_CHECK(offsetof(TEditorSnapshot, BufferWidth) == VP_W, "snapshot: BufferWidth");
VP_CHECK(offsetof(TEditorSnapshot, BufferHeight) == VP_W + 4, "snapshot: BufferHeight");
VP_CHECK(offsetof(TEditorSnapshot, Unused) == VP_W + 8, "snapshot: unused word");
VP_CHECK(offsetof(TEditorSnapshot, ShownWidth) == VP_W + 12, "snapshot: ShownWidth");
VP_CHECK(offsetof(TEditorSnapshot, ShownHeight) == VP_W + 16, "snapshot: ShownHeight");

VP_CHECK(offsetof(IStreamTable, QueryInterface) == 0 * VP_W, "IStream::QueryInterface is slot 0");
VP_CHECK(offsetof(IStreamTable, AddRef) == 1 * VP_W, "IStream::AddRef is slot 1");
VP_CHECK(offsetof(IStreamTable, Release) == 2 * VP_W, "IStream::Release is slot 2");
VP_CHECK(offsetof(IStreamTable, Read) == 3 * VP_W, "IStream::Read is slot 3");
VP_CHECK(offsetof(IStreamTable, Write) == 4 * VP_W, "IStream::Write is slot 4");
VP_CHECK(sizeof(IStreamTable) == 5 * VP_W, "IStream: 5 slots up to Write");
VP_CHECK(offsetof(IStream, Table) == 0, "IStream: table first");
VP_CHECK(sizeof(IStream) == VP_W, "IStream: one word");

#if INTPTR_MAX == INT32_MAX
// 32-bit: exactly the contract.
VP_CHECK(offsetof(TVeltoPlugObject, Table) == 0, "object: table");
VP_CHECK(offsetof(TVeltoPlugObject, HostTag) == 4, "object: HostTag");
VP_CHECK(offsetof(TVeltoPlugObject, Descriptor) == 8, "object: Descriptor");
VP_CHECK(offsetof(TVeltoPlugObject, EditorWindow) == 12, "object: EditorWindow");
VP_CHECK(offsetof(TVeltoPlugObject, Reserved) == 16, "object: reserved words");
VP_CHECK(offsetof(TVeltoPlugObject, Host) == 148, "object: Host");
VP_CHECK(sizeof(TVeltoPlugObject) == 152, "derived fields start at 152");

VP_CHECK(offsetof(TPlugDescriptor, InfoVersion) == 0, "descriptor: InfoVersion");
VP_CHECK(offsetof(TPlugDescriptor, DisplayName) == 4, "descriptor: DisplayName");
VP_CHECK(offsetof(TPlugDescriptor, CompactName) == 8, "descriptor: CompactName");
VP_CHECK(offsetof(TPlugDescriptor, HostOptions) == 12, "descriptor: HostOptions");
VP_CHECK(offsetof(TPlugDescriptor, ParamCount) == 16, "descriptor: ParamCount");
VP_CHECK(offsetof(TPlugDescriptor, Reserved) == 20, "descriptor: reserved");
VP_CHECK(sizeof(TPlugDescriptor) == 152, "descriptor: 152 bytes");

VP_CHECK(offsetof(THostLink, AppWindow) == 12, "host: AppWindow");
VP_CHECK(offsetof(THostMenuEntry, Flags) == 4, "menu entry: flags");
VP_CHECK(sizeof(THostMenuEntry) == 8, "menu entry: 8 bytes");
VP_CHECK(offsetof(TEditorSnapshot, ShownWidth) == 16, "snapshot: ShownWidth");
VP_CHECK(sizeof(TEditorSnapshot) == 24, "snapshot: 6 words");
#else
// 64-bit: pointer and handle words widen, 32-bit words keep their width.
VP_CHECK(offsetof(TVeltoPlugObject, Table) == 0, "object: table");
VP_CHECK(offsetof(TVeltoPlugObject, HostTag) == 8, "object: HostTag");
VP_CHECK(offsetof(TVeltoPlugObject, Descriptor) == 16, "object: Descriptor");
VP_CHECK(offsetof(TVeltoPlugObject, EditorWindow) == 24, "object: EditorWindow");
VP_CHECK(offsetof(TVeltoPlugObject, Reserved) == 32, "object: reserved words");
VP_CHECK(offsetof(TVeltoPlugObject, Host) == 168, "object: Host (aligned after 164)");
VP_CHECK(sizeof(TVeltoPlugObject) == 176, "derived fields start at 176");

VP_CHECK(offsetof(TPlugDescriptor, InfoVersion) == 0, "descriptor: InfoVersion");
VP_CHECK(offsetof(TPlugDescriptor, DisplayName) == 8, "descriptor: DisplayName");
VP_CHECK(offsetof(TPlugDescriptor, CompactName) == 16, "descriptor: CompactName");
VP_CHECK(offsetof(TPlugDescriptor, HostOptions) == 24, "descriptor: HostOptions");
VP_CHECK(offsetof(TPlugDescriptor, ParamCount) == 28, "descriptor: ParamCount");
VP_CHECK(offsetof(TPlugDescriptor, Reserved) == 32, "descriptor: reserved");
VP_CHECK(sizeof(TPlugDescriptor) == 168, "descriptor: 168 bytes");

VP_CHECK(offsetof(THostLink, AppWindow) == 24, "host: AppWindow");
VP_CHECK(offsetof(THostMenuEntry, Flags) == 8, "menu entry: flags");
VP_CHECK(sizeof(THostMenuEntry) == 16, "menu entry: 16 bytes");
VP_CHECK(offsetof(TEditorSnapshot, BufferWidth) == 8, "snapshot: BufferWidth");
VP_CHECK(offsetof(TEditorSnapshot, ShownWidth) == 20, "snapshot: ShownWidth");
VP_CHECK(sizeof(TEditorSnapshot) == 32, "snapshot: 6 words");
#endif

#undef VP_CHECK
#undef VP_W
