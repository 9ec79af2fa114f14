#pragma once

// The one way every screen tells the person something short. A caller describes the
// notice (its content, an optional action and background colour, a duration) and hands it
// to `AvisoNoTopo::avisarNoTopo`; the notice becomes a banner of the top stack, whose tone
// (info, success, error) comes from its icon, background colour and first words, so
// callers never state a tone.

#include "ui/base/faixa_do_topo.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The content of a notice as a small tree of pieces, read for its icon and text.
struct PecaDoAviso {
    enum class Tipo {
        nada,
        texto,
        icone,
        caixaVazia, // an empty fixed-size box
        espacador,
        linha,
        coluna,
        corrida,         // a wrapping run
        envoltorio,      // padding, alignment, sized box, constraint, flexible slot, text style, semantics
        conteudoDoAviso, // the floating notice's own content (see aviso_flutuante)
        outro,           // anything else: shown as it is
    };
    Tipo tipo = Tipo::nada;
    QString texto; // texto, conteudoDoAviso
    QString icone; // Material icon name
    QList<PecaDoAviso> filhos;
    std::shared_ptr<std::function<QWidget*()>> componente; // outro

    static PecaDoAviso deTexto(QString texto);
    static PecaDoAviso deIcone(QString icone);
    static PecaDoAviso caixa();
    static PecaDoAviso espaco();
    static PecaDoAviso emLinha(QList<PecaDoAviso> filhos);
    static PecaDoAviso emColuna(QList<PecaDoAviso> filhos);
    static PecaDoAviso emCorrida(QList<PecaDoAviso> filhos);
    static PecaDoAviso envolvendo(PecaDoAviso filho);
    static PecaDoAviso componenteProprio(std::function<QWidget*()> construir);
};

struct AcaoDoAviso {
    QString rotulo;
    std::function<void()> aoAgir;
};

struct DescricaoDoAviso {
    static constexpr qint64 kDuracaoPadraoMs = 4'000; // the toolkit's own default

    PecaDoAviso conteudo;
    std::optional<AcaoDoAviso> acao;
    std::optional<QColor> corDeFundo;
    qint64 duracaoMs = kDuracaoPadraoMs;
    // Not read by the conversion.
    std::optional<int> largura;
    bool persistente = false;

    static DescricaoDoAviso deTexto(const QString& texto);
};

class AvisoNoTopo {
public:
    // Converts and shows on the stack `faixas`, on the app's overlay when the hook answers
    // one, else on the window that holds `contexto`.
    static void avisarNoTopo(QWidget* contexto, const DescricaoDoAviso& descricao,
                             FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());
    static void avisarNoTopo(QWidget* contexto, const QString& texto,
                             FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());
    // Removes every app notice from the stack; message banners stay.
    static void esconderAvisos(FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());
    // The texts of the app notices on the stack now, oldest first.
    static QStringList avisosVisiveis(const FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());
};

namespace aviso_no_topo {

FaixaPtr faixaDoSnackBar(const DescricaoDoAviso& descricao);

struct Lido {
    QString icone;
    QString texto;
};
std::optional<Lido> _lerConteudo(const PecaDoAviso& peca);
std::optional<double> matizParaTeste(const QColor& cor);
bool _ehErro(const std::optional<QColor>& fundo, const QString& icone, const QString& texto);
bool _ehSucesso(const std::optional<QColor>& fundo, const QString& icone);

// Width of the copied notice: the smaller of (window - 24, at least 96) and
// (7 per character + 82, between 128 and 240).
int larguraDoAvisoDeCopia(int larguraDaJanela, int caracteres);
// The copied notice of every copy action: a check icon and the text, 900 ms.
DescricaoDoAviso snackBarDeCopia(QWidget* contexto, const QString& texto);

} // namespace aviso_no_topo
