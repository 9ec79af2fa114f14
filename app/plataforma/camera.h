#pragma once

// A photo from this computer's camera. The camera's window (a live picture, "Tirar foto" and
// "Cancelar") lives in the media module, mapped on first use like the microphone's recorder;
// the App side only asks whether a camera exists and opens that window.

#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>

namespace camera {

// Whether this computer has a camera to take a photo with.
bool temCamera();

// How the camera's window ends: the photo taken, or a null image with an empty text when the
// person cancelled, or with the camera's error when it could not work.
using AoTerminar = std::function<void(QImage foto, QString erro)>;

// Opens the camera's window over `pai` (window-modal) and answers at once; `aoTerminar` is
// called once, when it closes. False, with nothing opened, when the media module is missing.
bool abrirCamera(QWidget* pai, AoTerminar aoTerminar);

// Live frames for a screen that reads them (a QR reader) rather than taking a photo: the
// camera facing away from the person when one says so, else the default one. `aoQuadro` gets
// every frame on the interface thread; `aoFalhar` the camera's error when it stops working.
using AoQuadro = std::function<void(const QImage& quadro)>;
using AoFalhar = std::function<void(const QString& erro)>;
// Starts the camera and answers the object that holds it, a child of `dono`: deleting it stops
// and releases the camera. Null, with nothing started, when there is no camera or the media
// module is missing.
QObject* abrirQuadros(QObject* dono, AoQuadro aoQuadro, AoFalhar aoFalhar);

} // namespace camera
