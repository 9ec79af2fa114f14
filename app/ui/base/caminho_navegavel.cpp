/*
 * Splits a path into segments and shows them as a row of clickable steps. Each segment carries its
 * label, the full path up to it and whether it can be opened, so a click only has to hand that
 * path to the callback. The splitting knows nothing of widgets, which lets the project panel reuse
 * it to list the folders leading to a given one.
 */
#include "ui/base/caminho_navegavel.h"

#include "core/nucleo/cerca.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/icones_arquivo.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace caminho_navegavel {

namespace {
bool separador(QChar c) {
    return c == u'/' || c == u'\\';
}
} // namespace

QString semBarraFinal(QString texto) {
    // Stopping at one character keeps the root "/" intact, while "/a//" becomes "/a".
    while (texto.size() > 1 && separador(texto.back()))
        texto.chop(1);
    return texto;
}

QList<SegmentoDeCaminho> segmentosDoCaminho(const QString& caminho, const QString& nomeDaRaiz,
                                            const QString& raiz) {
    const QString r = semBarraFinal(raiz.trimmed());
    const QString c = caminho.trimmed();
    const QString referencia = r.isEmpty() ? c : r;
    // Joins with a backslash only when the reference has backslashes and no slash: "C:\proj"
    // continues with "\", "C:/proj" with "/". The root decides when there is one.
    const QString juntar = referencia.contains(u'\\') && !referencia.contains(u'/') ? u"\\"_s : u"/"_s;
    QList<SegmentoDeCaminho> segmentos;
    if (!r.isEmpty()) {
        const QString nome = nomeDaRaiz.trimmed();
        // The root comes first and can always be opened; with a blank name its own path serves as
        // the label.
        segmentos << SegmentoDeCaminho{nome.isEmpty() ? r : nome, r, true};
    }
    if (c.isEmpty()) return segmentos;
    // Splitting drops a leading separator, so it is kept aside; otherwise "/home" would come out
    // as the relative "home".
    const QString prefixo = !c.isEmpty() && separador(c.front()) ? QString(c.front()) : QString();
    std::optional<QString> resto;
    if (r.isEmpty())
        resto = c;
    else
        resto = nucleo::Cerca::abaixo(raiz.trimmed(), c, nucleo::grafiaDe(raiz));
    static const QRegularExpression separadores(u"[/\\\\]+"_s);
    // Runs of separators count as one and "." parts vanish, so "a//./b" gives "a" and "b".
    QStringList componentes = resto.value_or(c).split(separadores, Qt::SkipEmptyParts);
    componentes.removeAll(u"."_s);
    if (resto) {
        QString acumulado = !r.isEmpty() ? r : prefixo;
        // Each step extends the path before it. With no root, "/home/ana" gives "/home" and then
        // "/home/ana"; the separator check avoids a doubled slash after the prefix.
        for (qsizetype i = 0; i < componentes.size(); ++i) {
            const QString& parte = componentes.at(i);
            if (acumulado.isEmpty())
                acumulado = parte;
            else if (separador(acumulado.back()))
                acumulado += parte;
            else
                acumulado += juntar + parte;
            // The last segment is where the path already is, so it is not navigable.
            segmentos << SegmentoDeCaminho{parte, acumulado, i + 1 < componentes.size()};
        }
    } else if (!componentes.isEmpty()) {
        // With a root set but no remainder below it, the steps in between cannot hang from the
        // root. Just the final name is shown, carrying the whole path.
        segmentos << SegmentoDeCaminho{componentes.last(), c, false};
    }
    return segmentos;
}

} // namespace caminho_navegavel

namespace projeto_painel {
QStringList ancestraisDaPasta(const QString& raiz, const QString& pasta) {
    QStringList r;
    // The root doubles as its own label, since only the paths are used. They run from the root
    // down and include the folder itself.
    for (const SegmentoDeCaminho& s : caminho_navegavel::segmentosDoCaminho(pasta, raiz, raiz))
        r << s.caminho;
    return r;
}
} // namespace projeto_painel

CaminhoNavegavel::CaminhoNavegavel(QList<SegmentoDeCaminho> segmentos, std::function<void(QString)> navegar,
                                   double tamanhoDaFonte, QWidget* pai)
    : QWidget(pai), _segmentos(std::move(segmentos)) {
    setObjectName(u"caminho-navegavel"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QHBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea(this);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Too wide, the row scrolls sideways (wheel or drag of the text), its end in view first.
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    rolagem->viewport()->setAutoFillBackground(false);
    auto* linha = new QWidget;
    linha->setObjectName(u"segmentos-do-caminho"_s);
    linha->setAutoFillBackground(false);
    linha->setStyleSheet(u"QWidget#segmentos-do-caminho { background: transparent; }"_s);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // The icon in front stands for the end of the path, so the last segment chooses it; an empty
    // list needs its own case because last() requires an element.
    const TipoDeArquivoVisual visual =
        _segmentos.isEmpty()
            ? icones_arquivo::visualDoArquivo(QString(), true)
            : icones_arquivo::visualDoArquivo(_segmentos.last().rotulo, _segmentos.last().navegavel);
    h->addWidget(componentes::iconeFixo(visual.icone, visual.corNo(c), 14));
    h->addSpacing(6);
    for (qsizetype i = 0; i < _segmentos.size(); ++i) {
        const SegmentoDeCaminho& s = _segmentos.at(i);
        if (i > 0)
            h->addWidget(componentes::iconeFixo(u"chevronDireita"_s,
                                                componentes::comAlfa(c.naSuperficieVariante, 0.6), 15));
        const bool ultimo = i + 1 == _segmentos.size();
        // Names of folders and files are outside text: plain labels and plain button texts.
        if (navegar && s.navegavel) {
            auto* botao = new QToolButton(linha);
            botao->setObjectName(u"caminho-segmento-"_s + s.caminho);
            botao->setText(componentes::textoDeBotao(s.rotulo));
            botao->setAutoRaise(true);
            botao->setToolTip(componentes::dicaLiteral(idioma::t(u"Ir para a pasta"_s)));
            botao->setStyleSheet(
                u"QToolButton { %1 border-radius: 5px; padding: 1px 3px; } QToolButton:hover { background: %2; }"_s
                    .arg(componentes::estiloDeTextoSimples(tamanhoDaFonte, c.naSuperficieVariante)
                             .replace(u"background: transparent; border: none;"_s, QString()),
                         tema::css(componentes::comAlfa(c.naSuperficie, 0.08))));
            // The target is copied because the click handler outlives this loop and its reference;
            // navegar is captured by value for the same reason.
            const QString alvo = s.caminho;
            connect(botao, &QToolButton::clicked, this, [navegar, alvo] { navegar(alvo); });
            h->addWidget(botao);
        } else {
            auto* rotulo = componentes::textoSimples(
                s.rotulo, tamanhoDaFonte, ultimo ? c.naSuperficie : c.naSuperficieVariante, ultimo);
            rotulo->setObjectName(ultimo ? u"caminho-ultimo"_s : u"caminho-rotulo"_s);
            h->addWidget(rotulo);
        }
    }
    // Takes up the spare width, keeping a short path at the left.
    h->addStretch(1);
    rolagem->setWidget(linha);
    fora->addWidget(rolagem);
    QPointer<QScrollArea> area = rolagem;
    // The scroll range is known only after the row has been laid out, so moving to the end waits
    // for the event loop. The guarded pointer covers an area destroyed meanwhile.
    QTimer::singleShot(0, rolagem, [area] {
        if (area) area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    });
    // The height follows the font: size 12 gives 28 + 6 = 34.
    setFixedHeight(int(tamanhoDaFonte * 2.4) + 6);
}
