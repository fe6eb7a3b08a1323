#include "wizard/PreviewWorker.h"

#include "app/MeshPreview.h"

#include <utility>

namespace polyforge {

TPreviewWorker::TPreviewWorker(TFrameEvent OnFrame) : FOnFrame(std::move(OnFrame)) {
    FRenderer.SetStopFlag(&FStop);
    FThread = std::thread([this] { Run(); });
}

TPreviewWorker::~TPreviewWorker() {
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FQuit = true;
        FStop = true;
    }
    FWake.notify_one();
    FThread.join();
}

std::uint64_t TPreviewWorker::Ask(const TPreviewRequest& Request) {
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FRequest = Request;
        number = ++FNumber;
        FPending = true;
        FStop = true;
    }
    FWake.notify_one();
    return number;
}

void TPreviewWorker::ChangeRenderer(const std::function<void(TPreviewRenderer&)>& Change) {
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FStop = true;
    }
    const std::lock_guard<std::mutex> guard(FRendererLock);
    Change(FRenderer);
}

void TPreviewWorker::Run() {
    for (;;) {
        TPreviewRequest request;
        std::uint64_t number = 0;
        {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait(lock, [this] { return FQuit || FPending; });
            if (FQuit)
                return;
            request = FRequest;
            number = FNumber;
            FPending = false;
            // Cleared with the request taken: a stop set from now on is meant for this frame.
            FStop = false;
        }
        QImage frame(request.Width, request.Height, QImage::Format_RGBA8888);
        if (frame.isNull())
            continue;
        bool finished = false;
        {
            const std::lock_guard<std::mutex> guard(FRendererLock);
            const auto stride = static_cast<std::size_t>(frame.bytesPerLine());
            finished = request.Sheet
                           ? RenderPreviewSheet(FRenderer, request.Options, request.Camera.Zoom,
                                                request.Width, request.Height, frame.bits(), stride)
                           : FRenderer.Render(request.Camera, request.Options, request.Width,
                                              request.Height, frame.bits(), stride);
        }
        if (finished)
            FOnFrame(frame, number, request);
    }
}

} // namespace polyforge
