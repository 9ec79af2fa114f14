#pragma once

// QR codes written by libqrencode (the writer the computer's pairing dialog uses) for the
// reader's tests and benchmark: the modules of a text at a chosen version and level, drawn as
// a picture, and that picture placed in a camera-like frame (turned, tilted, noisy).

#include <QImage>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace apoio::qr {

enum class Nivel { L, M, Q, H };

struct Grade {
    int lado = 0;
    int versao = 0;
    std::vector<bool> modulos; // row by row, true = dark
    bool escuro(int x, int y) const { return modulos[size_t(y * lado + x)]; }
};

// The text's code at `versao` or the smallest larger one it fits (0: the smallest), as bytes
// (`mistos` false) or split by libqrencode into numeric, alphanumeric and byte segments.
std::optional<Grade> gerar(const QString& texto, Nivel nivel, int versao = 0, bool mistos = false);
// `bytes` as given (Shift JIS for kanji) with libqrencode's kanji mode on.
std::optional<Grade> gerarKanji(const QByteArray& bytes, Nivel nivel);
// The longest text made of `base` repeated that still fits version `versao` at `nivel`.
QString textoQueEnche(Nivel nivel, int versao, const QString& base);
// The code as black modules of `px` pixels on white, with a quiet zone of `margem` modules.
QImage desenhar(const Grade& g, int px, int margem = 4);
// A grey `tamanho` frame with `codigo` drawn so that its corners land on `destino`
// (top-left, top-right, bottom-right, bottom-left), smoothly resampled.
QImage emQuadro(const QImage& codigo, QSize tamanho, const QPolygonF& destino, int fundo = 150);
// The four corners of a `lado` square centred at `centro`, turned by `graus`.
QPolygonF quadradoGirado(QPointF centro, double lado, double graus);
// Adds noise: each pixel moves by up to ±`amplitude`, from a fixed seed.
QImage comRuido(const QImage& imagem, int amplitude, unsigned semente = 7);

} // namespace apoio::qr
