/*
 * Turns the description of a notice into a banner and puts it on the top stack. The content tree
 * is first walked for one icon and its texts; if that works the banner gets plain values,
 * otherwise it gets a function that builds the widgets from a kept copy of the tree. The tone is
 * then inferred from the icon, the background colour and the first words. Showing, hiding and
 * listing all act on the stack passed in, so nothing about the visible notices is stored here.
 */
#include "ui/base/aviso_no_topo.h"

#include "plataforma/recursos.h"
#include "ui/base/aviso_flutuante.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

// ----- content pieces -----

PecaDoAviso PecaDoAviso::deTexto(QString texto) {
    PecaDoAviso p;
    p.tipo = Tipo::texto;
    p.texto = std::move(texto);
    return p;
}

PecaDoAviso PecaDoAviso::deIcone(QString icone) {
    PecaDoAviso p;
    p.tipo = Tipo::icone;
    p.icone = std::move(icone);
    return p;
}

PecaDoAviso PecaDoAviso::caixa() {
    PecaDoAviso p;
    p.tipo = Tipo::caixaVazia;
    return p;
}

PecaDoAviso PecaDoAviso::espaco() {
    PecaDoAviso p;
    p.tipo = Tipo::espacador;
    return p;
}

namespace {
PecaDoAviso comFilhos(PecaDoAviso::Tipo tipo, QList<PecaDoAviso> filhos) {
    PecaDoAviso p;
    p.tipo = tipo;
    p.filhos = std::move(filhos);
    return p;
}
} // namespace

PecaDoAviso PecaDoAviso::emLinha(QList<PecaDoAviso> filhos) {
    return comFilhos(Tipo::linha, std::move(filhos));
}
PecaDoAviso PecaDoAviso::emColuna(QList<PecaDoAviso> filhos) {
    return comFilhos(Tipo::coluna, std::move(filhos));
}
PecaDoAviso PecaDoAviso::emCorrida(QList<PecaDoAviso> filhos) {
    return comFilhos(Tipo::corrida, std::move(filhos));
}
PecaDoAviso PecaDoAviso::envolvendo(PecaDoAviso filho) {
    // The single child travels in the same list as the others; readers of an envoltorio look at
    // the first entry only.
    return comFilhos(Tipo::envoltorio, {std::move(filho)});
}

PecaDoAviso PecaDoAviso::componenteProprio(std::function<QWidget*()> construir) {
    PecaDoAviso p;
    p.tipo = Tipo::outro;
    // Held by shared pointer, so copies of the piece share one builder and any state it carries.
    p.componente = std::make_shared<std::function<QWidget*()>>(std::move(construir));
    return p;
}

DescricaoDoAviso DescricaoDoAviso::deTexto(const QString& texto) {
    DescricaoDoAviso d;
    d.conteudo = PecaDoAviso::deTexto(texto);
    return d;
}

namespace aviso_no_topo {

namespace {

const QSet<QString>& iconesDeSucesso() {
    static const QSet<QString> s{
        u"check"_qs,
        u"check_rounded"_qs,
        u"check_circle"_qs,
        u"check_circle_rounded"_qs,
        u"check_circle_outline"_qs,
        u"check_circle_outline_rounded"_qs,
        u"done"_qs,
        u"done_rounded"_qs,
        u"done_all_rounded"_qs,
    };
    return s;
}

const QSet<QString>& iconesDeErro() {
    static const QSet<QString> s{
        u"error"_qs,
        u"error_rounded"_qs,
        u"error_outline"_qs,
        u"error_outline_rounded"_qs,
        u"warning"_qs,
        u"warning_rounded"_qs,
        u"warning_amber"_qs,
        u"warning_amber_rounded"_qs,
        u"report_problem_outlined"_qs,
        u"cloud_off_rounded"_qs,
        u"wifi_off_rounded"_qs,
    };
    return s;
}

const QStringList& palavrasDeErro() {
    // Entries must be in lower case: _ehErro lowers the text before comparing, and only its
    // beginning counts. "Falha ao salvar" matches, "Sem falha" does not.
    static const QStringList s{u"erro"_qs, u"falha"_qs, u"falhou"_qs, u"não consegui"_qs,
                               u"não foi possível"_qs};
    return s;
}

// One visit: true when the piece is readable; collects the first icon and the texts.
bool visitar(const PecaDoAviso& p, QString& icone, QStringList& textos) {
    using T = PecaDoAviso::Tipo;
    // A false answer rejects the whole tree, and the caller then ignores what was collected so
    // far.
    switch (p.tipo) {
    case T::nada:
    case T::caixaVazia:
    case T::espacador:
        return true;
    case T::texto: {
        const QString t = p.texto.trimmed();
        // Blank texts are skipped so that joining the rest leaves no stray spaces.
        if (!t.isEmpty()) textos << t;
        return true;
    }
    case T::icone:
        // The first icon in reading order wins; later ones are ignored.
        if (icone.isEmpty()) icone = p.icone;
        return true;
    case T::linha:
    case T::coluna:
    case T::corrida:
        for (const PecaDoAviso& f : p.filhos)
            if (!visitar(f, icone, textos)) return false;
        return true;
    case T::envoltorio:
        // An empty wrapper is readable but adds nothing, and the check keeps first() off an empty
        // list.
        return p.filhos.isEmpty() || visitar(p.filhos.first(), icone, textos);
    case T::conteudoDoAviso:
    case T::outro:
        return false;
    }
    return false;
}

// The widget a content piece draws, for content that is not plain text.
QWidget* construirPeca(const PecaDoAviso& p) {
    using T = PecaDoAviso::Tipo;
    switch (p.tipo) {
    case T::texto: {
        QLabel* l = componentes::rotuloDeTexto(p.texto);
        l->setWordWrap(true);
        return l;
    }
    case T::conteudoDoAviso:
        return new ConteudoDoAvisoView(ConteudoDoAviso{p.texto});
    case T::icone: {
        auto* l = new QLabel;
        l->setPixmap(recursos::iconeDaInterface(u"sobre"_qs, tema::atual().cores().naSuperficieVariante)
                         .pixmap(16, 16));
        return l;
    }
    case T::linha:
    case T::corrida:
    case T::coluna: {
        auto* w = new QWidget;
        QBoxLayout* caixa = p.tipo == T::coluna ? static_cast<QBoxLayout*>(new QVBoxLayout(w))
                                                : static_cast<QBoxLayout*>(new QHBoxLayout(w));
        caixa->setContentsMargins(0, 0, 0, 0);
        for (const PecaDoAviso& f : p.filhos)
            caixa->addWidget(construirPeca(f));
        return w;
    }
    case T::envoltorio:
        return p.filhos.isEmpty() ? new QWidget : construirPeca(p.filhos.first());
    case T::outro:
        // Both the pointer and the function may be empty, and calling an empty std::function
        // throws; such a piece ends as the blank widget below.
        if (p.componente && *p.componente) return (*p.componente)();
        break;
    case T::nada:
    case T::caixaVazia:
    case T::espacador:
        break;
    }
    return new QWidget;
}

} // namespace

std::optional<Lido> _lerConteudo(const PecaDoAviso& peca) {
    QString icone;
    QStringList textos;
    // A tree with an icon but no text also counts as unreadable, so it is drawn from its pieces
    // instead of becoming a banner without words.
    if (!visitar(peca, icone, textos) || textos.isEmpty()) return std::nullopt;
    return Lido{icone, textos.join(u' ')};
}

std::optional<double> matizParaTeste(const QColor& cor) {
    const QColor hsl = cor.toHsl();
    const double s = hsl.hslSaturationF();
    const double l = hsl.lightnessF();
    // Greyish, very dark and very light colours give no hue, so they say nothing about the tone.
    // The dark red (80, 0, 0) has a lightness near 0.16 and is left out, while pure red passes
    // with hue 0.
    if (s < 0.35) return std::nullopt;
    if (l < 0.2 || l > 0.85) return std::nullopt;
    const double h = hsl.hslHueF();
    // Rounded to a thousandth of a degree, so 20° stays 20° after the round trip.
    return h < 0 ? 0.0 : std::round(h * 360.0 * 1000.0) / 1000.0;
}

bool _ehErro(const std::optional<QColor>& fundo, const QString& icone, const QString& texto) {
    if (iconesDeErro().contains(icone)) return true;
    if (fundo) {
        // Red lies at both ends of the hue circle, hence the two ranges: 10 and 350 are errors,
        // exactly 20 and 340 are not.
        if (const auto h = matizParaTeste(*fundo); h && (*h < 20 || *h > 340)) return true;
    }
    const QString minusculo = texto.toLower();
    return std::any_of(palavrasDeErro().begin(), palavrasDeErro().end(),
                       [&](const QString& p) { return minusculo.startsWith(p); });
}

bool _ehSucesso(const std::optional<QColor>& fundo, const QString& icone) {
    if (iconesDeSucesso().contains(icone)) return true;
    if (fundo) {
        // Only greens count, with both bounds excluded: 120 is a success, while an amber near 45
        // is not.
        if (const auto h = matizParaTeste(*fundo); h && *h > 90 && *h < 160) return true;
    }
    return false;
}

FaixaPtr faixaDoSnackBar(const DescricaoDoAviso& d) {
    qint64 duracao = d.duracaoMs;
    // The default value is read as "no duration chosen" and becomes 8 s with an action, to leave
    // time to use it, or 5 s without one. Any other value is kept, such as the 900 ms of the
    // copied notice.
    if (duracao == DescricaoDoAviso::kDuracaoPadraoMs) duracao = d.acao ? 8'000 : 5'000;

    QString icone;
    QString texto;
    std::function<QWidget*()> conteudo;
    std::optional<QString> chave;
    std::optional<TomDoAviso> tom;
    // This content has a fixed tone, so neither its words nor the background colour are examined.
    if (d.conteudo.tipo == PecaDoAviso::Tipo::conteudoDoAviso) {
        texto = d.conteudo.texto;
        tom = TomDoAviso::erro;
    } else if (const auto lido = _lerConteudo(d.conteudo)) {
        icone = lido->icone;
        texto = lido->texto;
    } else {
        // Kept as it is; keyed by its identity, so two such notices never replace each other.
        const auto guardado = std::make_shared<PecaDoAviso>(d.conteudo);
        // The function shares ownership of the copy. While the banner holds it, the address used
        // in the key below stays taken and cannot be reused by another notice.
        conteudo = [guardado] { return construirPeca(*guardado); };
        chave = u"app:"_qs + QString::number(reinterpret_cast<quintptr>(guardado.get()), 16);
    }
    if (!tom) {
        // Error is tested before success, so a check icon beside a text starting with "Falhou"
        // still gives an error banner.
        if (_ehErro(d.corDeFundo, icone, texto))
            tom = TomDoAviso::erro;
        else if (_ehSucesso(d.corDeFundo, icone))
            tom = TomDoAviso::sucesso;
        else
            tom = TomDoAviso::info;
    }
    std::function<void()> agir;
    std::optional<QString> rotulo;
    if (d.acao) {
        agir = d.acao->aoAgir;
        rotulo = d.acao->rotulo;
    }
    return FaixaDoAviso::doApp(std::move(agir), std::move(chave), std::move(conteudo), duracao, icone,
                               std::move(rotulo), texto, tom);
}

int larguraDoAvisoDeCopia(int larguraDaJanela, int caracteres) {
    // For 10 characters in a window of 400 the candidates are 376 and 152, so 152 wins. Thirty
    // characters would ask for 292 and are held at 240; a window of 100 yields 96.
    const int daJanela = std::max(larguraDaJanela - 24, 96);
    const int doTexto = std::clamp(7 * caracteres + 82, 128, 240);
    return std::min(daJanela, doTexto);
}

DescricaoDoAviso snackBarDeCopia(QWidget* contexto, const QString& texto) {
    DescricaoDoAviso d;
    d.conteudo =
        PecaDoAviso::emLinha({PecaDoAviso::deIcone(u"check_rounded"_qs), PecaDoAviso::deTexto(texto)});
    d.duracaoMs = 900;
    const QWidget* janela = contexto ? contexto->window() : nullptr;
    d.largura = larguraDoAvisoDeCopia(janela ? janela->width() : 10'000, int(texto.size()));
    return d;
}

} // namespace aviso_no_topo

void AvisoNoTopo::avisarNoTopo(QWidget* contexto, const DescricaoDoAviso& descricao, FaixasDoTopo& faixas) {
    FaixaPtr faixa = aviso_no_topo::faixaDoSnackBar(descricao);
    // The hook is tested before it is called because it may be unset. The context's window is only
    // the fallback, and with neither one the stack receives a null overlay.
    QWidget* overlay = overlayDoApp() ? overlayDoApp()() : nullptr;
    if (!overlay && contexto) overlay = contexto->window();
    faixas.mostrar(faixa, overlay);
}

void AvisoNoTopo::avisarNoTopo(QWidget* contexto, const QString& texto, FaixasDoTopo& faixas) {
    avisarNoTopo(contexto, DescricaoDoAviso::deTexto(texto), faixas);
}

void AvisoNoTopo::esconderAvisos(FaixasDoTopo& faixas) {
    faixas.dispensarAvisosDoApp();
}

QStringList AvisoNoTopo::avisosVisiveis(const FaixasDoTopo& faixas) {
    QStringList textos;
    // Without an entry the answer is empty, whatever the list holds.
    if (!faixas.entrada()) return textos;
    const QList<FaixaPtr>& lista = faixas.faixas();
    // The list is walked backwards to give the oldest first. The tone tells app notices apart:
    // faixaDoSnackBar sets one on each banner it makes.
    for (auto it = lista.rbegin(); it != lista.rend(); ++it)
        if ((*it)->tom) textos << (*it)->texto;
    return textos;
}
