#pragma once

// Playing a local media file. The players of the interface see only this controller; the one
// behind it (Qt Multimedia) lives in the media module, mapped when the first controller is made.

#include <QImage>
#include <QObject>
#include <QString>

class ControleDeMidia : public QObject {
    Q_OBJECT
public:
    enum class Situacao { carregando, pronta, fim, invalida };

    using QObject::QObject;
    ~ControleDeMidia() override = default;

    // The file to play (nothing plays until `tocar`).
    virtual void definirArquivo(const QString& caminho) = 0;
    virtual QString arquivo() const = 0;
    virtual void tocar() = 0;
    virtual void pausar() = 0;
    virtual void parar() = 0;
    virtual void irPara(qint64 ms) = 0;
    virtual qint64 posicao() const = 0;
    // Zero while unknown.
    virtual qint64 duracao() const = 0;
    virtual bool tocando() const = 0;

Q_SIGNALS:
    // Each new picture of a video controller.
    void quadro(const QImage& imagem);
    // `pronta` once the file is loaded (and while it buffers), `fim` when played to its end.
    void situacaoMudou(ControleDeMidia::Situacao situacao);
    // The file cannot be played: the media stack's own words.
    void falhou(const QString& texto);
    void tocandoMudou(bool tocando);
    void posicaoMudou(qint64 ms);
    void duracaoMudou(qint64 ms);
};

namespace midia {

enum class Saida { video, som };

// A controller whose pictures come through `quadro` (video) or whose sound goes to the
// default output (som); a video one plays in a loop when `repetir`. Null when the media
// module cannot be loaded (the reason is in the debug log).
ControleDeMidia* criar(Saida saida, bool repetir, QObject* pai);

} // namespace midia
