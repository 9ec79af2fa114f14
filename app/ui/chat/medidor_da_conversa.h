#pragma once

// The context meter of the composer's pill row: how much of the model's context window a
// conversation fills, as a small pill, and the context-window panel its tap opens (the total
// against the window, a segmented bar, one line per component and three expandable lists).
// Every number comes from the central state's detailed estimate; this module decides what is
// shown, with which words and colours.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>


class QLabel;

namespace medidor_da_conversa {

// What the panel shows, one value each (token counts are whole numbers).
struct ValoresDoPainel {
    qint64 total = 0;
    qint64 janela = 0;
    double fracao = 0;
    qint64 tokensMensagens = 0;
    qint64 tokensResumo = 0;
    qint64 tokensSistema = 0;
    qint64 tokensLivres = 0;
    qsizetype mensagensNoContexto = 0;
    qsizetype mensagensResumidas = 0;
    QStringList ferramentas;
    QStringList arquivos;
    qsizetype mcpsAtivos = 0;
    bool totalReal = false;
    bool viaApi = false;
    bool clienteOficial = false;
    bool automatico = false;
    bool janelaConhecida = false;
    bool resumindo = false;
    bool resumoAutomatico = false;
    qint64 limiteDoResumo = 0;
};

// The pill's look: its icon name, the label (empty when hidden) and the label's colour kind.
enum class CorDoRotulo { primaria, apagada, ambar };
struct AparenciaDoMedidor {
    QString icone;
    bool iconePrimario = false;
    QString rotulo;
    bool rotuloVisivel = true;
    CorDoRotulo cor = CorDoRotulo::apagada;
};
inline constexpr QRgb kAmbar = 0xFFF59E0B;
AparenciaDoMedidor aparencia(bool viaApi, bool automatico, bool resumindo, double fracao, qint64 janela,
                             bool estreito);

// A part's share of the total, with one decimal and "%"; "0.0%" when the total is 0.
QString percentual(qint64 parte, qint64 total);
// The right side of the panel's header.
QString cabecalho(const ValoresDoPainel& v);
// The panel's small note.
QString nota(const ValoresDoPainel& v);

// Widths of the bar's three parts (messages, system and tools, summary) for a bar of length
// `comprimento` drawn `largura` wide: each part clamped alone, so together they may pass the end.
QList<double> largurasDaBarra(qint64 comprimento, double largura, qint64 mensagens, qint64 sistema,
                              qint64 resumo);

// The values for a conversation (the open one when none) and the messages given to the meter;
// `doMedidor` is the meter's own estimate, used when there is neither.
struct Medicao {
    double fracao = 0;
    qint64 janela = 0;
    qint64 total = 0;
};
ValoresDoPainel valoresDoPainel(const ConversaAberta& aberta, const Provedores& provedores,
                                const SessoesDoTurno& sessoes, const JanelaDoContexto& janela,
                                const std::optional<Conversation>& conversa,
                                const std::optional<QList<Message>>& mensagensNaTela, const QString& modelo,
                                const Medicao& doMedidor, const Store& store = servicos::store());

} // namespace medidor_da_conversa

// The segmented bar: 5 high, rounded, over a faint track.
class BarraContextoSegmentada : public QWidget {
    Q_OBJECT
public:
    BarraContextoSegmentada(qint64 comprimento, qint64 mensagens, qint64 sistema, qint64 resumo,
                            QWidget* pai = nullptr);
    QSize sizeHint() const override { return {200, 5}; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    qint64 _comprimento, _mensagens, _sistema, _resumo;
};

// A titled list that opens and closes on a tap; collapsed at first.
class SanfonaRecursoContexto : public QWidget {
    Q_OBJECT
public:
    SanfonaRecursoContexto(const QString& icone, const QString& titulo, qsizetype contagem,
                           const QString& textoVazio, const QStringList& linhas, QWidget* pai = nullptr);
    bool aberta() const;
    void alternar();
    // Told after every open or close (the panel around it resizes).
    std::function<void()> aoAlternar;

private:
    QLabel* _corpo = nullptr;
};

// The context-window panel, built from plain values.
class PainelJanelaContexto : public QWidget {
    Q_OBJECT
public:
    explicit PainelJanelaContexto(const medidor_da_conversa::ValoresDoPainel& valores,
                                  QWidget* pai = nullptr);
};

// The meter pill. Shows nothing when the measured conversation has no provider.
class MedidorDaConversa : public QToolButton {
    Q_OBJECT
public:
    // `conversa` absent: the open conversation; `mensagensNaTela` absent: its messages when it
    // is the open one.
    // Its detail follows the open conversation, the providers and the turns (the live answer too).
    MedidorDaConversa(std::optional<Conversation> conversa = std::nullopt,
                      std::optional<QList<Message>> mensagensNaTela = std::nullopt, bool estreito = false,
                      const ConversaAberta& aberta = servicos::conversaAberta(),
                      const Provedores& provedores = servicos::provedores(),
                      const MotorDoTurno& motor = servicos::motor(),
                      const SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                      const JanelaDoContexto& janela = servicos::janelaDoContexto(), QWidget* pai = nullptr,
                      const Store& store = servicos::store());
    void definir(std::optional<Conversation> conversa, std::optional<QList<Message>> mensagensNaTela);
    // Reads the central state again.
    void atualizar();
    const medidor_da_conversa::AparenciaDoMedidor& aparenciaAtual() const { return _aparencia; }
    // The values the panel shows now.
    medidor_da_conversa::ValoresDoPainel valores() const;
    // Opens the panel below the pill; it follows the central state while open.
    void detalheParaTeste();

private:
    // Lets go of messages given that are the open conversation's own list.
    void _soltarAsDaAberta();

    const ConversaAberta& _aberta;
    const Provedores& _provedores;
    const MotorDoTurno& _motor;
    const SessoesDoTurno& _sessoes;
    const JanelaDoContexto& _janela;
    // The automatic summary's preferences when the provider sets none.
    const Store& _store;
    std::optional<Conversation> _conversa;
    std::optional<QList<Message>> _mensagens;
    bool _estreito;
    QString _modelo;
    medidor_da_conversa::Medicao _medicao;
    medidor_da_conversa::AparenciaDoMedidor _aparencia;
    // The icon's name and colour last drawn.
    QString _iconeAplicado;
};
