#pragma once

// The small pieces several chat screens share: the stage of a turn as the person reads
// it, which execution record a chat follows, whether a code chat still waits for a place
// to work, the one-line work strip above a chat with its pills, and the surface state
// card (icon, title, message, optional action) in five tones. All stateless: they draw
// from the values they are given.

#include "core/registros/models.h"
#include "ui/base/rotulo_lumora.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class GiroNoRelogio;
namespace tema {
class FundoGuardado;
}
class QLabel;
class QHBoxLayout;
class QPushButton;

namespace contexto_conversa {

// The translated label of a stage; "Respondendo" while answering without a stage.
QString rotuloDaEtapa(const std::optional<QString>& etapa, bool respondendo = false);
// Answering, or a running stage (analysing, planning, executing, verifying, reviewing,
// recovering).
bool etapaEmCurso(const std::optional<QString>& etapa, bool respondendo = false);
// The execution record the strip follows: when idle, the newest answer's record if it is
// not left in a running stage; while generating, the streaming message's record.
std::optional<ExecucaoDaTarefa> execucaoDaFaixa(bool gerando, const std::optional<QString>& transmitindoId,
                                                const QList<Message>& mostradas);
// A code chat outside ZU mode without a project: `ultimo` (the caller's own condition).
bool aguardandoLugarDoCodigo(bool codigo, bool zu, const QString& projeto, bool ultimo);
// The mode's colour and its product name for the accessible label.
QColor corDoContexto(ContextoVisual contexto);
QString produtoDoContexto(ContextoVisual contexto);

} // namespace contexto_conversa

// The work strip's values.
struct FaixaDeTrabalho {
    ContextoVisual contexto = ContextoVisual::chatAgent;
    QString rotuloDaEtapa;
    std::optional<QString> rotuloDoProjeto;
    std::optional<QString> rotuloDoLugar;
    std::optional<QString> rotuloMcp;
    bool mcpFixo = false;
    bool etapaEmCurso = false;
    bool compacta = false;
    std::function<void(QWidget*)> acaoDoLugar;
    std::function<void(QWidget*)> acaoDaEtapa;

    // Project and place, trimmed, the empty ones dropped, joined with " · ".
    QString textoDoLugar() const;
    // Product, place, MCP and stage joined with ". ".
    QString rotuloAcessivel() const;
};

// One pill of the strip.
class PastilhaDaFaixa : public QWidget {
    Q_OBJECT
public:
    struct Campos {
        QString icone; // interface icon name; "ponto" draws a small dot
        QString rotulo;
        QColor cor;
        bool estreita = false;
        std::function<void(QWidget*)> acao;
        QString dica;
        bool carregando = false;
        bool somenteIcone = false;
        bool travada = false;
    };
    explicit PastilhaDaFaixa(Campos campos, QWidget* pai = nullptr);
    const Campos& campos() const { return _campos; }
    // Shows other values in place: the spinner starts or stops, the size is asked again only
    // when it changed.
    void definir(Campos campos);
    // Drawn without its label: asked so, or squeezed below 44 px.
    bool semRotulo() const;
    // The label as it is painted at the pill's width: empty without a label, cut with an
    // ellipsis when the pill is narrower than it.
    QString rotuloVisivel() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // While loading: what the pill keeps of the strip under it (null otherwise), and the
    // spinner's frames drawn so far (each angle over the kept copy is drawn once, then copied,
    // until the copy or the pill's look changes).
    const tema::FundoGuardado* fundo() const { return _fundo; }
    int quadrosDesenhados() const { return _quadrosDesenhados; }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    QSize _tamanho(bool semRotulo) const;
    void _girou();
    void _carregar(bool carregando);
    // The square a turn of the spinner repaints.
    QRect _quadradoDoGiro() const;
    // The pill's body (its rounded box) and, while loading, the spinner at its angle.
    void _desenharCorpo(QPainter& p) const;
    // The square of the spinner at its angle over the kept copy, in the pixel format of what
    // `p` paints on; null where the frames are not kept (see MarcaDeStatus).
    const QImage* _quadroDoGiro(const QPainter& p);
    // Where the label starts and ends across the pill.
    std::pair<double, double> _faixaDoRotulo() const;
    void _atualizarDica();
    Campos _campos;
    // While loading: the spinner's turn.
    GiroNoRelogio* _giro = nullptr;
    tema::FundoGuardado* _fundo = nullptr;
    // What the kept frames were drawn for.
    struct ChaveDosQuadros {
        int copia = -1;
        QSize tamanho;
        qreal escala = 0;
        QImage::Format formato = QImage::Format_Invalid;
        QRgb cor = 0;
        bool sob = false;
        QRect quadrado;
        bool operator==(const ChaveDosQuadros&) const = default;
    };
    ChaveDosQuadros _chaveDosQuadros;
    std::array<QImage, 12> _quadros;
    int _quadrosDesenhados = 0;
};

// The band above a chat, identified "faixa-de-trabalho".
class FaixaDeTrabalhoView : public QFrame {
    Q_OBJECT
public:
    explicit FaixaDeTrabalhoView(FaixaDeTrabalho faixa, QWidget* pai = nullptr);
    void definir(FaixaDeTrabalho faixa);
    const FaixaDeTrabalho& faixa() const { return _faixa; }
    PastilhaDaFaixa* pastilhaDaEtapa() const { return _etapa; }
    PastilhaDaFaixa* pastilhaDoLugar() const { return _lugar; }
    PastilhaDaFaixa* pastilhaMcp() const { return _mcp; }
    // How many times the pills were built, or brought to another stage in place.
    int montagens() const { return _montagens; }

protected:
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montar();
    // Another stage on the pills as built: the stage pill takes it in place.
    void _mudarEtapa();
    PastilhaDaFaixa::Campos _camposDaEtapa() const;
    // What the built strip shows (its texts, state, theme and language); without the stage,
    // the kind of strip it is.
    QString _assinatura(bool comEtapa = true) const;
    FaixaDeTrabalho _faixa;
    QString _montada;
    QString _montadaSemEtapa;
    int _montagens = 0;
    bool _larga = false;
    PastilhaDaFaixa* _etapa = nullptr;
    PastilhaDaFaixa* _lugar = nullptr;
    PastilhaDaFaixa* _mcp = nullptr;
};

enum class TomDaSuperficie { neutro, informativo, sucesso, atencao, erro };

// A framed card with an icon, a title, a message and an optional action, identified
// "estado-da-superficie".
class EstadoDaSuperficie : public QFrame {
    Q_OBJECT
public:
    struct Campos {
        QString titulo;
        QString mensagem;
        TomDaSuperficie tom = TomDaSuperficie::neutro;
        QString icone; // replaces the tone's own icon
        QString rotuloDaAcao;
        std::function<void()> acao;
        std::function<void(QWidget*)> acaoComContexto;
        bool ocupado = false;
        bool compacta = false;
    };
    explicit EstadoDaSuperficie(Campos campos, QWidget* pai = nullptr);
    const Campos& campos() const { return _campos; }
    QPushButton* botao() const { return _botao; }
    static QColor corDoTom(TomDaSuperficie tom);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _posicionarBotao();
    Campos _campos;
    QPushButton* _botao = nullptr;
    QHBoxLayout* _linha = nullptr;
    QWidget* _baixo = nullptr;
    QWidget* _fim = nullptr;
    std::optional<bool> _botaoEmbaixo;
};
