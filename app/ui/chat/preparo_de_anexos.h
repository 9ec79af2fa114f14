#pragma once

// Attachments in preparation: a file picked, pasted or dropped into a composer waits in
// a small queue (at most two preparations at once) until it becomes content parts, which
// go to the queue's owner; a failure stays on its card, with a retry button when it can
// be retried. The owner reads `ocupado`, `temErro` and `vazio` to send now, wait or
// refuse.

#include "core/fila_prompts/anexos.h"
#include "core/registros/models_partes.h"
#include "plataforma/camera.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

enum class EstadoDoAnexo { preparando, erro };

class AnexoEmPreparo : public QObject {
    Q_OBJECT
public:
    AnexoEmPreparo(ArquivoEscolhido arquivo, bool ehImagem);

    const QString id;
    const ArquivoEscolhido arquivo;
    const bool ehImagem;

    EstadoDoAnexo estado() const { return _estado; }
    const std::optional<QString>& etapa() const { return _etapa; }
    const std::optional<QString>& erro() const { return _erro; }
    bool podeTentarDeNovo() const { return _podeTentarDeNovo; }
    bool descartado() const { return _descartado; }
    int tentativa() const { return _tentativa; }
    // The stopwatch: milliseconds since creation (or the last retry), frozen once a
    // preparation ended.
    qint64 decorridoMs() const;

    QString nome() const { return arquivo.nome(); }
    std::optional<QString> caminho() const;
    // The bytes of an image without a path, read once for its preview.
    const QByteArray& bytesDaPrevia() const { return arquivo.bytes; }

Q_SIGNALS:
    void mudou();

private:
    friend class PreparoDeAnexos;
    EstadoDoAnexo _estado = EstadoDoAnexo::preparando;
    std::optional<QString> _etapa;
    std::optional<QString> _erro;
    bool _podeTentarDeNovo = true;
    bool _descartado = false;
    int _tentativa = 0;
    qint64 _inicioMs = 0;
    std::optional<qint64> _fimMs;
};

using AnexoPtr = std::shared_ptr<AnexoEmPreparo>;

class PreparoDeAnexos : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximoEmCurso = 2;

    using Preparar = std::function<QCoro::Task<QList<ContentPart>>(
        AnexoPtr, std::function<void(QString)> etapa, std::function<bool()> valido)>;
    using AoFicarPronto = std::function<void(QList<ContentPart>)>;

    PreparoDeAnexos(Preparar preparar, AoFicarPronto aoFicarPronto, QObject* pai = nullptr);
    ~PreparoDeAnexos() override;

    QList<AnexoPtr> itens() const { return _itens; }
    bool ocupado() const;
    bool temErro() const;
    bool vazio() const { return _itens.isEmpty(); }
    int emCurso() const { return _emCurso; }
    bool descartada() const { return _descartada; }

    // Accepts images (unless `sempreDocumento`) and documents the library admits; each
    // refused file is told to `avisar` ("<name>: tipo de arquivo não suportado.").
    void receber(const QList<ArquivoEscolhido>& arquivos, std::function<bool()> aindaValido = {},
                 std::function<void(QString)> avisar = {}, bool sempreDocumento = false);
    void tentarDeNovo(const AnexoPtr& anexo);
    void remover(const AnexoPtr& anexo);
    void dispose();

    // The extensions a document may not have.
    static bool extensaoRecusada(const QString& extensao);

Q_SIGNALS:
    void mudou();

private:
    void _enfileirar(const AnexoPtr& a);
    void _bombear();
    QCoro::Task<> _rodar(AnexoPtr a, int tentativa);
    bool _atual(const AnexoPtr& a, int tentativa) const;
    bool _valido(const AnexoPtr& a) const;
    void _tirar(const AnexoPtr& a);

    Preparar _preparar;
    AoFicarPronto _aoFicarPronto;
    QList<AnexoPtr> _itens;
    std::deque<std::pair<AnexoPtr, int>> _fila;
    QHash<QString, std::function<bool()>> _validade;
    int _emCurso = 0;
    bool _descartada = false;
};

// The card of one attachment in preparation: a preview (image) or placeholder, a veil,
// a spinner, a retry button or an error icon, the step text and a close button.
class CartaoDeAnexoEmPreparo : public QFrame {
    Q_OBJECT
public:
    CartaoDeAnexoEmPreparo(AnexoPtr anexo, std::function<void()> aoRemover,
                           std::function<void()> aoTentarDeNovo, QWidget* pai = nullptr);

    // "Falhou" in error, else the step or "Preparando...".
    QString texto() const;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void timerEvent(QTimerEvent* evento) override;

private:
    void _atualizar();

    AnexoPtr _anexo;
    class QToolButton* _tentar = nullptr;
    class QToolButton* _remover = nullptr;
    class QLabel* _rotulo = nullptr;
    QPixmap _previa;
    int _giro = 0;
    int _temporizador = 0;
};

namespace anexos {
// The system's file picker for several files (one group "Arquivos", no filter); empty
// when cancelled.
QCoro::Task<QList<ArquivoEscolhido>> escolherArquivosDoSistema(QWidget* pai);
// The picker's one group of images: "Imagens" and the attachable extensions, in both cases.
QString filtroDeImagens();
// Images to attach. From the gallery: a file picker over `pai` that shows only images and
// takes several at once (none when dismissed). With `daCamera`: one photo of this computer's
// camera, as PNG bytes named "foto-" and the time it was taken (none when the person cancels);
// the camera's failure, or a computer without the media module, throws.
QCoro::Task<QList<ArquivoEscolhido>> escolherImagens(QWidget* pai, bool daCamera = false);
// Whether a camera can take a photo here (what offers the camera's row).
bool temCamera();
// What asks for a camera and what opens its window: the media module's (tests put stand-ins).
std::function<bool()>& consultaDaCameraParaTeste();
std::function<bool(QWidget*, camera::AoTerminar)>& abridorDaCameraParaTeste();
} // namespace anexos
