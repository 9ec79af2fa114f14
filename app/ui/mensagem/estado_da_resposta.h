#pragma once

// The live status of an answer while it streams: one animated line (a status word or the
// model's own current step, with an elapsed clock), or, when the answer is producing an
// image, an edited image, a video, a 3D model or a PDF, a forge frame that stands in for
// the coming result with its progress panel. It derives everything from its inputs and
// its own clock, which starts when it is first shown for the answer.
//
// The status words are the same in every language, by design of the answer's look.

#include "core/app_state/servicos.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class PulsoDeQuadros;
class QLabel;
namespace relogio {
class Temporizador;
}

enum class ForjaNaResposta { nada, imagem, imagemEditada, video, modelo3d, documento };

namespace estado_da_resposta {

// "ForjaNaResposta." followed by the value's name.
QString textoDaForja(ForjaNaResposta forja);
// What the reasoning says is being forged (plain, case-sensitive phrase tests).
ForjaNaResposta forjaDoRaciocinio(const QString& raciocinio);
// The last non-blank line of the reasoning, trimmed, when it is at most 160 UTF-16 code
// units and starts with a code point above U+2000; else "".
QString passoVivoDoRaciocinio(const QString& raciocinio);
// Image, edited image and video: drawn without percentage or estimate.
bool midiaDaCasa(ForjaNaResposta forja);
int segundosTipicos(ForjaNaResposta forja);

// "42s" below a minute, else "1min 05s".
QString relogioDe(qint64 decorridoMs);
// Elapsed seconds over the kind's typical seconds, within 0..0.92.
double fracaoDe(ForjaNaResposta forja, qint64 decorridoMs);
// "25%".
QString percentualDe(ForjaNaResposta forja, qint64 decorridoMs);
// "~52s", or the translated "quase lá" at 8 s or less.
QString quantoFaltaDe(ForjaNaResposta forja, qint64 decorridoMs);
// The forge's translated title.
QString tituloDaForja(ForjaNaResposta forja);

} // namespace estado_da_resposta

struct EntradasDoEstado {
    bool semTextoAinda = true;
    bool comRaciocinio = false;
    bool buscando = false;
    ForjaNaResposta forja = ForjaNaResposta::nada;
    QString passo;
    bool daCasa = false;
};

class EstadoDaResposta : public QWidget {
    Q_OBJECT
public:
    // Its line and bars stand still when `movimento` asks for less motion.
    explicit EstadoDaResposta(EntradasDoEstado entradas, QWidget* pai = nullptr,
                              const MovimentoReduzido& movimento = servicos::movimentoReduzido());
    ~EstadoDaResposta() override;

    // New inputs from the message view; the clock keeps running.
    void definir(EntradasDoEstado entradas);
    const EntradasDoEstado& entradas() const { return _entradas; }

    // The status word (the step itself, or a word followed by "...").
    QString texto() const;
    // The clock shown next to the line, empty before 3 s.
    QString relogioDaLinha() const;
    qint64 decorridoMs() const { return _decorridoMs; }
    // What the forge's panel shows on its left and right ("25%" / "~90s  ·  30s").
    QString esquerdaDoPainel() const;
    QString direitaDoPainel() const;
    // The document strip's text ("50%  ·  30s").
    QString textoDaTira() const;

private:
    void _tique();
    void _montar();
    void _atualizarTextos();
    void _animar();

    EntradasDoEstado _entradas;
    const MovimentoReduzido& _movimento;
    qint64 _inicioMs = 0;
    qint64 _decorridoMs = 0;
    std::unique_ptr<relogio::Temporizador> _tiquetaque;
    PulsoDeQuadros* _c = nullptr;
    double _t = 0;
    QWidget* _conteudo = nullptr;
    // The parts of the current content that animate (none when absent).
    QPointer<QWidget> _linha;
    QPointer<QWidget> _quadro;
    QPointer<QWidget> _barra;
    // Its labels that follow the clock (none when the content has no such label): kept at the
    // build, rather than searched for among the children at every text and every tick.
    QPointer<QLabel> _relogio, _esquerda, _direita, _tira;
    ForjaNaResposta _forjaMontada = ForjaNaResposta::nada;
    bool _montado = false;
};
