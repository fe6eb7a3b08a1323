#pragma once
// Draws preview frames on a thread of its own, so that a heavy mesh never holds up the window:
// the window asks for a view and later gets the finished picture; a frame in progress is
// dropped as soon as a newer view is asked for.

#include "mesh/PreviewRenderer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <QImage>
#include <thread>

namespace polyforge {

struct TPreviewRequest {
    TPreviewCamera Camera;
    TPreviewOptions Options;
    bool Sheet = false; // the four named views at Camera.Zoom instead of Camera
    int Width = 0, Height = 0;

    bool operator==(const TPreviewRequest&) const = default;
};

class TPreviewWorker {
public:
    // OnFrame gets each finished frame with the number of the request it answers and that
    // request, on the worker's thread (a window posts it to its own).
    using TFrameEvent = std::function<void(const QImage& Frame, std::uint64_t Number,
                                           const TPreviewRequest& Request)>;
    explicit TPreviewWorker(TFrameEvent OnFrame);
    // Stops the frame in progress and waits for the thread.
    ~TPreviewWorker();
    TPreviewWorker(const TPreviewWorker&) = delete;
    TPreviewWorker& operator=(const TPreviewWorker&) = delete;

    // Asks for a frame and returns its number (1, 2, ...): the frame in progress, and an
    // earlier request not yet begun, are dropped.
    std::uint64_t Ask(const TPreviewRequest& Request);
    // Runs Change on the renderer (a new mesh, new skins) on the caller's thread while no
    // frame is drawn: the frame in progress is stopped first. Ask again afterwards.
    void ChangeRenderer(const std::function<void(TPreviewRenderer&)>& Change);

private:
    void Run();

    TFrameEvent FOnFrame;
    TPreviewRenderer FRenderer;
    std::mutex FRendererLock; // held while a frame is drawn
    std::mutex FLock;         // guards what follows
    std::condition_variable FWake;
    TPreviewRequest FRequest;
    std::uint64_t FNumber = 0;
    bool FPending = false;
    bool FQuit = false;
    std::atomic<bool> FStop{false};
    std::thread FThread; // last: started when everything above exists
};

} // namespace polyforge
