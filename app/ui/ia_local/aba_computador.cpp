// The local AI page's "Meu computador" tab: what the hardware analysis found (memory, graphics
// card, processor, the models folder's free disk), one line of advice for this kind of
// computer, and how the catalogue's models would run here, with a way to the smooth ones.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/ia_local_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

// Tests its cases in order: an Apple chip first, so the cards are not looked at there, then no
// usable card, then the best card's memory. The result is the advice line that _abaComputador puts
// under the meters.
QString IaLocalPage::resumoDoPc(const PerfilDoComputador& p) {
    if (p.appleSilicon)
        return idioma::t(u"Macs com chip Apple rodam bem modelos até cerca de 2/3 da memória total."_s);
    const GpuDetectada* g = p.melhorGpu();
    // melhorGpu can give null, so this return has to come before g->vram is read below.
    if (!g)
        return idioma::t(
            u"Sem placa de vídeo dedicada: prefira modelos leves (até 4B), que rodam bem no processador."_s);
    return idioma::
        t(u"Os modelos que cabem nos {n} GB da placa respondem rápido; os maiores dividem o trabalho com o "
          u"processador."_s)
            .replace(u"{n}"_s, cabimento::gb(g->vram));
}

// Describes the graphics side in words. An Apple chip gets one line with the memory budget worked
// out from total RAM; other computers get one line per card, joined with line breaks, or a fixed
// sentence when the list is empty.
QString IaLocalPage::textoDaPlaca(const PerfilDoComputador& p) {
    if (p.appleSilicon)
        return idioma::t(u"Memória unificada do chip Apple: até {n} GB para a IA (Metal)"_s)
            .replace(u"{n}"_s, cabimento::gb(cabimento::orcamentoMetal(p.ramTotal)));
    if (p.gpus.isEmpty()) return idioma::t(u"nenhuma placa encontrada (roda no processador)"_s);
    QStringList linhas;
    for (const GpuDetectada& g : p.gpus) {
        // A size is printed only for a card that is not integrated and reports some memory. Every
        // other card takes the "integrada" wording, so a vram of 0 is never printed as a size.
        if (!g.integrada && g.vram != 0)
            linhas << g.nome + u" · "_s + cabimento::gb(g.vram) + u" GB"_s;
        else
            linhas << g.nome + u" ("_s + idioma::t(u"integrada"_s) + u")"_s;
    }
    return linhas.join(u'\n');
}

// Builds the tab from the state _ia holds at this moment: a single waiting card while there is no
// profile, otherwise the meters card followed by _oQueCabe. The widgets are not tied to _ia
// afterwards, so new figures show only once the tab is built again.
QList<QWidget*> IaLocalPage::_abaComputador() {
    const tema::Cores& c = tema::atual().cores();
    auto* denovo = componentes::botao(idioma::t(u"Analisar de novo"_s));
    denovo->setObjectName(u"ia-local-analisar-de-novo"_s);
    denovo->setIcon(recursos::iconeDaInterface(u"atualizar"_s, c.primaria));
    denovo->setEnabled(!_ia.analisando);
    // The handler keeps the engine's pointer and not the page, because the analysis is awaited and
    // may finish after the page has gone.
    IaLocal* ia = &_ia;
    connect(denovo, &QPushButton::clicked, this, [ia] {
        // A failure keeps the earlier profile; this tab does not report it.
        auto analisar = [](IaLocal* ia) -> QCoro::Task<> {
            try {
                co_await ia->analisar();
            } catch (const std::exception& e) {
                qDebug().noquote() << u"[ia-local] hardware: "_s + QString::fromUtf8(e.what());
            }
        };
        // ia is passed as an argument instead of being captured: arguments are copied into the
        // coroutine's frame, while captures would live in the lambda object, which is destroyed
        // when this handler returns, possibly with the analysis still suspended.
        assincrono::soltar(analisar(ia), u"[ia-local] hardware: "_s);
    });
    QList<QWidget*> filhos;
    // This branch must return, since everything below dereferences the profile.
    if (!_ia.perfil) {
        auto* linha = new QWidget;
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(componentes::girador(16, 2));
        l->addWidget(bl::rotulo(idioma::t(u"Analisando memória, placa de vídeo e processador…"_s),
                                tema::Papel::corpo, c.naSuperficieVariante),
                     1);
        filhos << linha;
        return {bl::cartao(u"computador"_s, idioma::t(u"Seu computador"_s), std::nullopt, denovo, filhos,
                           u"ia-local-analise"_s)};
    }
    // A reference into _ia.perfil, good only while this method runs. The handlers in this tab do
    // not capture it.
    const PerfilDoComputador& p = *_ia.perfil;
    QList<QWidget*> medidores;
    {
        // Used memory feeds both the percentage and the bar. With 16 GB in total and 4 GB free, 12
        // GB are used: the note says 75% and the bar stands at 0.75. A total of 0 gives "0%" and
        // no bar fraction, which avoids dividing by zero.
        const qint64 usado = p.ramTotal - p.ramLivre;
        const QString nota =
            idioma::t(u"{p}% em uso"_s)
                .replace(u"{p}"_s,
                         p.ramTotal > 0
                             ? QString::number(std::llround(double(usado) * 100.0 / double(p.ramTotal)))
                             : u"0"_s);
        QWidget* m = bl::medidor(
            u"memoria"_s, c.primaria, idioma::t(u"Memória (RAM)"_s),
            idioma::t(u"{n} GB no total · {m} GB livres agora"_s)
                .replace(u"{n}"_s, cabimento::gb(p.ramTotal))
                .replace(u"{m}"_s, cabimento::gb(p.ramLivre)),
            p.ramTotal > 0 ? std::optional(double(usado) / double(p.ramTotal)) : std::nullopt, nota);
        m->setObjectName(u"ia-local-medidor-ram"_s);
        medidores << m;
    }
    {
        // The text lists all the cards, but the bar and the note describe only the best one.
        const GpuDetectada* g = p.melhorGpu();
        std::optional<double> fracao;
        std::optional<QString> nota;
        // The bar shows the used share, so the free share is taken from 1: 2 GB free of 8 GB gives
        // 1 - 0.25 = 0.75. It needs a non-zero size and a known free amount; the note below needs
        // only the free amount, so it can appear without a bar.
        if (g && g->vram > 0 && g->vramLivre) fracao = 1.0 - double(*g->vramLivre) / double(g->vram);
        if (g && g->vramLivre)
            nota = idioma::t(u"{n} GB livres"_s).replace(u"{n}"_s, cabimento::gb(*g->vramLivre));
        QWidget* m = bl::medidor(u"computador"_s, c.secundaria, idioma::t(u"Placa de vídeo"_s),
                                 textoDaPlaca(p), fracao, nota);
        m->setObjectName(u"ia-local-medidor-placa"_s);
        medidores << m;
    }
    {
        QStringList partes;
        // An empty processor name is left out entirely, otherwise the joined line would begin with
        // a separator.
        if (!p.cpu.isEmpty()) partes << p.cpu;
        partes << idioma::t(u"{n} núcleos"_s).replace(u"{n}"_s, QString::number(p.nucleosFisicos));
        if (p.appleSilicon) partes << u"Apple Silicon"_s;
        // Only the wider instruction set is named, so a processor with both flags shows AVX-512
        // alone.
        if (p.avx512)
            partes << u"AVX-512"_s;
        else if (p.avx2)
            partes << u"AVX2"_s;
        QWidget* m = bl::medidor(u"chip"_s, c.primaria, idioma::t(u"Processador"_s), partes.join(u" · "_s),
                                 std::nullopt, std::nullopt);
        m->setObjectName(u"ia-local-medidor-processador"_s);
        medidores << m;
    }
    {
        // Only a missing measurement reads "não deu para medir"; a measured 0 is still printed as
        // a figure.
        QWidget* m = bl::medidor(u"pasta"_s, c.primaria, idioma::t(u"Disco livre"_s),
                                 p.discoLivre ? idioma::t(u"{n} GB livres na pasta de modelos"_s)
                                                    .replace(u"{n}"_s, cabimento::gb(*p.discoLivre))
                                              : idioma::t(u"não deu para medir"_s),
                                 std::nullopt, std::nullopt);
        m->setObjectName(u"ia-local-medidor-disco"_s);
        medidores << m;
    }
    // Two meters a row from 640 px of card, else one.
    auto* grade = new QWidget;
    auto* g = new QGridLayout(grade);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    // The width is read once, here. A content width of 668 leaves 640 and gives two columns, while
    // 667 gives one; this grid does not change its columns by itself later.
    const int colunas = _larguraDoMiolo() - 28 >= 640 ? 2 : 1;
    // Fills row by row. With two columns, meters 0 to 3 land at (0,0), (0,1), (1,0) and (1,1);
    // with one column the row is simply the index.
    for (int i = 0; i < medidores.size(); ++i)
        g->addWidget(medidores[i], i / colunas, i % colunas);
    // Equal stretch shares the spare width evenly, whatever the length of the texts.
    for (int i = 0; i < colunas; ++i)
        g->setColumnStretch(i, 1);
    filhos << grade;
    filhos << bl::faixa(u"lampada"_s, c.primaria, resumoDoPc(p), u"ia-local-resumo-pc"_s);
    // The object name is the same as the waiting card's, so a lookup by name finds this card in
    // either state.
    return {bl::cartao(u"computador"_s, idioma::t(u"Seu computador"_s), std::nullopt, denovo, filhos,
                       u"ia-local-analise"_s),
            _oQueCabe()};
}

// Rates each catalogue entry against the planning profile, counts the verdicts and remembers the
// largest smooth model. Without a profile the loop is skipped: the three counts show 0 and the
// line naming the largest model is left out.
QWidget* IaLocalPage::_oQueCabe() {
    const tema::Cores& c = tema::atual().cores();
    int liso = 0, lento = 0, naoCabe = 0;
    // Points into _ia.catalogo, so the loop variable has to stay a reference. It is read only to
    // build the label below and never reaches a handler.
    const ModeloParaBaixar* maior = nullptr;
    if (const std::optional<PerfilDoComputador> perfil = _ia.perfilParaPlanejar()) {
        for (const ModeloParaBaixar& m : _ia.catalogo) {
            // The configured context is part of the rating, so the same catalogue can give other
            // counts after that setting changes. The card's subtitle names the context used.
            const Veredito v = cabimento::avaliarCabimento(m.especificacao(), *perfil, _ia.config.contexto);
            switch (v.selo) {
            case Selo::liso:
                ++liso;
                // An entry of the same size does not replace the one kept.
                if (!maior || m.tamanho() > maior->tamanho()) maior = &m;
                break;
            case Selo::lento:
                ++lento;
                break;
            case Selo::naoCabe:
                ++naoCabe;
                break;
            }
        }
    }
    QList<QWidget*> filhos;
    auto* tiras = new QWidget;
    auto* fluxo = new LayoutDeFluxo(10, 10, Qt::AlignLeft, tiras);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // The third member only builds object names; the visible text comes from the verdict. A count
    // of 0 still gets its tile.
    const QList<std::tuple<Selo, int, QString>> contagens{{Selo::liso, liso, u"liso"_s},
                                                          {Selo::lento, lento, u"lento"_s},
                                                          {Selo::naoCabe, naoCabe, u"nao-cabe"_s}};
    for (const auto& [selo, n, nome] : contagens) {
        const QColor cor = bl::corDoSelo(selo, c);
        auto* tira = new CaixaPintada(componentes::comAlfa(cor, 0.10), componentes::comAlfa(cor, 0.28), 12);
        tira->setObjectName(u"ia-local-cabem-"_s + nome);
        auto* col = new QVBoxLayout(tira);
        col->setContentsMargins(16, 10, 16, 10);
        col->setSpacing(2);
        QLabel* numero = bl::rotulo(QString::number(n), tema::Papel::tituloDePagina, cor, true);
        numero->setObjectName(u"numero"_s);
        col->addWidget(numero);
        // A verdict with just its seal set, made to borrow the label that rotulo() gives for that
        // seal.
        Veredito v;
        v.selo = selo;
        col->addWidget(bl::rotulo(u"● "_s + v.rotulo(), tema::Papel::legenda, cor, true));
        fluxo->addWidget(tira);
    }
    filhos << tiras;
    if (maior) {
        QLabel* l = bl::rotulo(idioma::t(u"O maior que roda liso aqui: {nome} ({n} GB)."_s)
                                   .replace(u"{nome}"_s, maior->nome)
                                   .replace(u"{n}"_s, cabimento::gb(maior->tamanho())),
                               tema::Papel::corpo, c.naSuperficie);
        l->setObjectName(u"ia-local-maior-liso"_s);
        l->setWordWrap(true);
        filhos << l;
    }
    auto* ver = componentes::botao(idioma::t(u"Ver os que rodam liso"_s));
    ver->setObjectName(u"ia-local-ver-lisos"_s);
    ver->setIcon(recursos::iconeDaInterface(u"avancar"_s, c.primaria));
    // Right-to-left layout places the icon after the text, so the arrow follows the words.
    ver->setLayoutDirection(Qt::RightToLeft);
    QPointer<IaLocalPage> eu(this);
    connect(ver, &QPushButton::clicked, this, [eu] {
        // After the click has returned: the move rebuilds this card.
        QTimer::singleShot(0, eu, [eu] {
            if (!eu) return;
            // The filter goes first, so it is already set when irPara opens the catalogue. Only
            // uso is named here, which leaves the other fields of the filter passed at their
            // defaults.
            eu->definirFiltro({.uso = vitrine::UsoNoCatalogo::cabem});
            eu->irPara(AbaDaIaLocal::catalogo);
        });
    });
    auto* linha = new QWidget;
    auto* l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ver);
    l->addStretch(1);
    filhos << linha;
    // The context is shown in whole units of 1024 tokens: 8192 reads "8k", and 10000 reads "9k"
    // because the integer division drops the rest.
    return bl::cartao(u"listaMarcada"_s, idioma::t(u"O que cabe neste PC"_s),
                      idioma::t(u"Os modelos do catálogo, medidos com o contexto de {n}k tokens."_s)
                          .replace(u"{n}"_s, QString::number(_ia.config.contexto / 1024)),
                      nullptr, filhos, u"ia-local-o-que-cabe"_s);
}
