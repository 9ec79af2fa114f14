// The local AI page's "Catálogo" tab: the downloads card, the Hugging Face search beside the
// suggestion, and the catalogue itself: the recommended model for this computer, the filter
// bar, and the filtered entries in the chosen order, grouped by family, each with its fit
// badge and its download action.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ia_local/logos.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/catalogo_cartoes.h"
#include "ui/ia_local/folha_do_repositorio.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/vitrine.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;
namespace cc = catalogo_cartoes;
using vitrine::FiltroDoCatalogo;
using vitrine::OrdemDoCatalogo;
using vitrine::TamanhoNoCatalogo;
using vitrine::UsoNoCatalogo;

namespace {

// A Hugging Face listing is shown to this many rows at most, whatever the answer holds.
constexpr int kResultadosMostrados = 30;

// Gives the fixed suffix of a pill's object name, so the name does not change with the interface
// language. The return after the switch serves a value outside the enumeration.
QString nomeDoUso(UsoNoCatalogo u) {
    switch (u) {
    case UsoNoCatalogo::todos:
        return u"todos"_s;
    case UsoNoCatalogo::cabem:
        return u"cabem"_s;
    case UsoNoCatalogo::leves:
        return u"leves"_s;
    case UsoNoCatalogo::codigo:
        return u"codigo"_s;
    case UsoNoCatalogo::raciocinio:
        return u"raciocinio"_s;
    }
    return QString();
}

// A clickable row: the click runs once the press ends inside it.
class LinhaClicavel : public CaixaPintada {
public:
    LinhaClicavel() : CaixaPintada(tema::atual().cores().containerMaisBaixo, QColor(), 12) {
        setCursor(Qt::PointingHandCursor);
    }
    // Replaces any action set before; a row with none ignores clicks.
    void aoClicar(std::function<void()> f) { _aoClicar = std::move(f); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt sends the release to the widget that took the press even if the pointer has left it,
        // so the position is tested: dragging off the row before letting go cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _aoClicar)
            _aoClicar();
    }

private:
    std::function<void()> _aoClicar;
};

} // namespace

// The filter is stored at once, so a redraw already waiting will use it. Of two quick changes, the
// first raises the flag and starts the timer and the second just replaces the filter. If a full
// redraw was waiting, the flag is left as it was, so that redraw is not narrowed to the cards.
void IaLocalPage::definirFiltro(const FiltroDoCatalogo& f) {
    _filtro = f;
    // A new filter moves the catalogue's cards alone, unless another change is waiting too.
    if (!_redesenho->isActive()) {
        _soOFiltroMudou = true;
        _redesenho->start();
    }
}

// Empty means that there is no verdict for this model, which differs from a verdict that it does
// not fit.
std::optional<Selo> IaLocalPage::seloDe(const ModeloParaBaixar& m) const {
    if (const std::optional<Veredito> v = _ia.veredito(m.especificacao())) return v->selo;
    return std::nullopt;
}

// Takes a snapshot of the model's state for its button: on disk, downloading, or too large. The
// snapshot does not follow later changes, so a redraw must call this again.
QWidget* IaLocalPage::_acaoDe(const ModeloParaBaixar& m, bool grande) {
    const std::optional<Veredito> v = _ia.veredito(m.especificacao());
    cc::AcaoDoCartao a;
    a.modelo = m;
    a.noPc = _ia.jaBaixado(m).has_value();
    a.download = downloadDe(m);
    // A model without a verdict is not treated as too large; that takes an actual naoCabe.
    a.naoCabe = v && v->selo == Selo::naoCabe;
    a.grande = grande;
    QPointer<IaLocalPage> eu(this);
    IaLocal* ia = &_ia;
    const QString id = m.id;
    // The model is captured by value, so the press does not depend on the catalogue entry it came
    // from. Starting a download needs the page, whose licence step comes first, hence the weak
    // pointer.
    a.baixar = [eu, m] {
        if (eu) assincrono::soltar(eu->pedirLicencaEBaixar(m), u"[ia-local] baixar: "_s);
    };
    // Pausing and resuming need just the download's id and go straight to the downloader, without
    // the page.
    a.pausar = [ia, id] { ia->baixador().pausar(id); };
    a.retomar = [ia, id] { ia->baixador().retomar(id); };
    return cc::acaoDoModelo(a);
}

QWidget* IaLocalPage::_cardDoCatalogo(const ModeloParaBaixar& m, int largura) {
    // The entry's own logo wins; the lookup by family and author serves entries that name none.
    const QString logo = !m.logo.isEmpty() ? m.logo : _ia.logoDe(m.familia, m.autorOuDoRepo());
    // One instant serves both the test for a new model and the card, so the two cannot disagree at
    // the edge of a period.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    return cc::cartaoDoModelo(_ia.logos(), m, _ia.veredito(m.especificacao()), logo, corDaFamilia(m.familia), _acaoDe(m),
                              m.novoEm(agora), _ia.jaBaixado(m).has_value(), agora, largura);
}

// Builds the pills from the present filter. None of them keeps a choice of its own: a press
// changes the page's filter through definirFiltro. The row scrolls sideways when the window is too
// narrow for it.
QWidget* IaLocalPage::_barraDeFiltros() {
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"ia-local-filtros"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem->horizontalScrollBar()->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* linha = new QWidget;
    // The bar lies on the card: no background of its own.
    rolagem->viewport()->setAutoFillBackground(false);
    linha->setAutoFillBackground(false);
    rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto* l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 4);
    l->setSpacing(6);
    QPointer<IaLocalPage> eu(this);
    // The filter is read at the moment of the press and one field of the copy is changed, so the
    // others survive: choosing a size while "codigo" is the use keeps "codigo". Capturing the
    // filter when the bar is built could bring back an old value.
    const auto mudar = [eu](std::function<void(FiltroDoCatalogo&)> f) {
        if (!eu) return;
        FiltroDoCatalogo novo = eu->filtro();
        f(novo);
        eu->definirFiltro(novo);
    };
    const QList<std::pair<UsoNoCatalogo, QString>> usos{
        {UsoNoCatalogo::todos, idioma::t(u"Todos"_s)},
        {UsoNoCatalogo::cabem, idioma::t(u"Rodam liso aqui"_s)},
        {UsoNoCatalogo::leves, idioma::t(u"Leves"_s)},
        {UsoNoCatalogo::codigo, idioma::t(u"Programação"_s)},
        {UsoNoCatalogo::raciocinio, idioma::t(u"Raciocínio"_s)}};
    for (const auto& [uso, rotulo] : usos) {
        // The use is copied into the callback, since the loop's variable is gone by the time of
        // the press.
        QWidget* p = cc::pilulaDeFiltro(
            rotulo, _filtro.uso == uso, [mudar, u = uso] { mudar([u](FiltroDoCatalogo& f) { f.uso = u; }); },
            uso == UsoNoCatalogo::cabem ? u"check"_s : QString());
        p->setObjectName(u"ia-local-filtro-"_s + nomeDoUso(uso));
        l->addWidget(p);
    }
    const auto divisor = [] {
        auto* d = new QFrame;
        d->setFrameShape(QFrame::VLine);
        d->setFixedHeight(20);
        d->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().divisor)));
        return d;
    };
    l->addWidget(divisor());

    // The positions must match the values of TamanhoNoCatalogo: the enumeration indexes this list
    // for the label, and the index found in the menu is cast back to it. Picking "medio" finds
    // index 2 and stores TamanhoNoCatalogo(2), so reordering one side alone would select the wrong
    // size.
    const QList<std::pair<QString, QString>> tamanhos{{u"qualquer"_s, idioma::t(u"Qualquer tamanho"_s)},
                                                      {u"pequeno"_s, idioma::t(u"Até 3 GB"_s)},
                                                      {u"medio"_s, idioma::t(u"3 a 8 GB"_s)},
                                                      {u"grande"_s, idioma::t(u"Mais de 8 GB"_s)}};
    const QString tamanhoAtual = tamanhos[int(_filtro.tamanho)].first;
    QWidget* tamanho = cc::pilulaComMenu(
        _filtro.tamanho == TamanhoNoCatalogo::qualquer ? idioma::t(u"Tamanho"_s)
                                                       : tamanhos[int(_filtro.tamanho)].second,
        tamanhos, tamanhoAtual,
        [mudar, tamanhos](QString v) {
            // A key that is not in the list matches nothing and leaves the filter alone.
            for (int i = 0; i < tamanhos.size(); ++i)
                if (tamanhos[i].first == v)
                    mudar([i](FiltroDoCatalogo& f) { f.tamanho = TamanhoNoCatalogo(i); });
        },
        _filtro.tamanho != TamanhoNoCatalogo::qualquer, u"arquivo"_s);
    tamanho->setObjectName(u"ia-local-filtro-tamanho"_s);
    l->addWidget(tamanho);

    // The families of the catalogue's table, then those only entries name; each only when an
    // entry names it.
    QStringList ids;
    QSet<QString> usadas;
    for (const ModeloParaBaixar& m : _ia.catalogo)
        if (!m.familia.isEmpty()) usadas.insert(m.familia);
    // With a table of A, B, C and entries naming C, A and D, this loop gives A, C and the next one
    // adds D. The table sets the order, and B is left out because choosing it would show nothing.
    for (const FamiliaDoCatalogo& f : _ia.familias)
        if (usadas.contains(f.id) && !ids.contains(f.id)) ids << f.id;
    for (const ModeloParaBaixar& m : _ia.catalogo)
        if (!m.familia.isEmpty() && !ids.contains(m.familia)) ids << m.familia;
    // The empty key stands for all families; entries without a family were skipped above, so no
    // real family can share it.
    QList<std::pair<QString, QString>> familias{{QString(), idioma::t(u"Todas as famílias"_s)}};
    for (const QString& id : ids)
        familias.append({id, id});
    QWidget* familia = cc::pilulaComMenu(
        _filtro.familia ? *_filtro.familia : idioma::t(u"Família"_s), familias,
        _filtro.familia.value_or(QString()),
        [mudar](QString v) {
            // The empty key turns back into no family filter, not into a search for a family with
            // an empty name.
            mudar([v](FiltroDoCatalogo& f) { f.familia = v.isEmpty() ? std::nullopt : std::optional(v); });
        },
        _filtro.familia.has_value(), u"blocos"_s);
    familia->setObjectName(u"ia-local-filtro-familia"_s);
    l->addWidget(familia);
    l->addWidget(divisor());

    // Here too the position must equal the enumeration's value, because the pill's label is taken
    // by index. Each row holds the short name for the pill and the longer one for the menu.
    const QList<std::tuple<OrdemDoCatalogo, QString, QString>> ordens{
        {OrdemDoCatalogo::recomendados, idioma::t(u"Recomendados"_s),
         idioma::t(u"Recomendados para este PC"_s)},
        {OrdemDoCatalogo::menores, idioma::t(u"Menores"_s), idioma::t(u"Menores primeiro"_s)},
        {OrdemDoCatalogo::maisBaixados, idioma::t(u"Mais baixados"_s), idioma::t(u"Mais baixados"_s)},
        {OrdemDoCatalogo::maisNovos, idioma::t(u"Mais novos"_s), idioma::t(u"Mais novos"_s)}};
    // The menu's keys are the enumeration's numbers as text; the callback below turns the chosen
    // one back with toInt.
    QList<std::pair<QString, QString>> opcoesDeOrdem;
    for (const auto& [o, curto, noMenu] : ordens)
        opcoesDeOrdem.append({QString::number(int(o)), noMenu});
    // Some order is always in force and it hides no entry, so this pill passes false where size
    // and family pass whether they are set.
    QWidget* ordem = cc::pilulaComMenu(
        std::get<1>(ordens[int(_filtro.ordem)]), opcoesDeOrdem, QString::number(int(_filtro.ordem)),
        [mudar](QString v) { mudar([o = v.toInt()](FiltroDoCatalogo& f) { f.ordem = OrdemDoCatalogo(o); }); },
        false, u"organizar"_s);
    ordem->setObjectName(u"ia-local-ordem"_s);
    l->addWidget(ordem);
    l->addStretch(1);
    rolagem->setWidget(linha);
    // The height follows the pills plus 14 pixels, which leaves room for the horizontal scroll
    // bar: a row that asks for 34 gives a bar of 48.
    rolagem->setFixedHeight(linha->sizeHint().height() + 14);
    return rolagem;
}

QWidget* IaLocalPage::_vazioDoCatalogo() {
    const tema::Cores& c = tema::atual().cores();
    QPointer<IaLocalPage> eu(this);
    QPushButton* b = nullptr;
    QString texto;
    // An empty catalogue and a filter that matches nothing need different ways out: the first
    // offers another load, the second clears the filter.
    if (_ia.catalogo.isEmpty()) {
        texto = idioma::t(u"O catálogo não carregou. Confira a internet e tente de novo."_s);
        b = componentes::botao(idioma::t(u"Tentar de novo"_s));
        b->setObjectName(u"ia-local-tentar-de-novo"_s);
        b->setIcon(recursos::iconeDaInterface(u"atualizar"_s, c.primaria));
        IaLocal* ia = &_ia;
        connect(b, &QPushButton::clicked, this, [ia] {
            // The lambda captures nothing and takes the service as a parameter. A coroutine's
            // parameters are copied into its frame, whereas captures live in the lambda object,
            // which is gone once the click handler returns and the load is still running.
            auto tentar = [](IaLocal* ia) -> QCoro::Task<> {
                try {
                    co_await ia->carregarCatalogo();
                } catch (const std::exception& e) {
                    qDebug().noquote() << u"[ia-local] catálogo: "_s + QString::fromUtf8(e.what());
                }
            };
            assincrono::soltar(tentar(ia), u"[ia-local] catálogo: "_s);
        });
    } else {
        texto = idioma::t(u"Nenhum modelo com esses filtros."_s);
        b = componentes::botao(idioma::t(u"Limpar filtros"_s));
        b->setObjectName(u"ia-local-limpar-filtros"_s);
        b->setIcon(recursos::iconeDaInterface(u"buscarDesligado"_s, c.primaria));
        connect(b, &QPushButton::clicked, this, [eu] {
            if (!eu) return;
            // The fields that hide entries are reset and the chosen order is kept.
            FiltroDoCatalogo f = eu->filtro();
            f.uso = UsoNoCatalogo::todos;
            f.tamanho = TamanhoNoCatalogo::qualquer;
            f.familia.reset();
            eu->definirFiltro(f);
        });
    }
    QWidget* vazio = bl::vazio(u"buscarDesligado"_s, texto, b);
    vazio->setObjectName(u"ia-local-catalogo-vazio"_s);
    return vazio;
}

// Rebuilds the search card around one lasting text field, so the typed text survives each redraw.
// The rest is drawn from _buscando, _erroDaBusca and _resultadosHf, which buscar() sets.
QWidget* IaLocalPage::_buscaHf() {
    const tema::Cores& c = tema::atual().cores();
    QPointer<IaLocalPage> eu(this);
    // Read before the field moves to the new card, because changing its parent takes the focus
    // away.
    const bool tinhaFoco = _campoDaBusca && _campoDaBusca->hasFocus();
    if (!_campoDaBusca) {
        // Owned by the page: the tab's rebuilds move it into each new card.
        _campoDaBusca = new QLineEdit(this);
        _campoDaBusca->setObjectName(u"ia-local-campo-da-busca"_s);
        // Until a card's layout takes it, the field would lie loose on the page. An explicit hide
        // also outlasts the move, which is why show() is called after it is placed.
        _campoDaBusca->hide();
        connect(_campoDaBusca, &QLineEdit::returnPressed, this, [eu] {
            if (eu) assincrono::soltar(eu->buscar(), u"[ia-local] busca: "_s);
        });
    }
    _campoDaBusca->setPlaceholderText(idioma::t(u"Ex.: qwen, mistral, gemma, phi"_s));
    auto* linha = new QWidget;
    auto* l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(componentes::iconeFixo(u"buscar"_s, c.naSuperficieVariante, 18));
    l->addWidget(_campoDaBusca, 1);
    _campoDaBusca->show();
    if (_buscando) {
        QWidget* anel = componentes::girador(18, 2);
        anel->setObjectName(u"ia-local-buscando"_s);
        l->addWidget(anel);
    } else {
        QToolButton* ir = componentes::botaoDeIcone(u"avancar"_s, idioma::t(u"Buscar"_s));
        ir->setObjectName(u"ia-local-buscar"_s);
        connect(ir, &QToolButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->buscar(), u"[ia-local] busca: "_s);
        });
        l->addWidget(ir);
    }
    // The focus returns on the next turn of the event loop, once the caller has had the chance to
    // put the new card on screen; before that the field is not visible and cannot take it.
    if (tinhaFoco)
        QTimer::singleShot(0, _campoDaBusca, [campo = QPointer<QLineEdit>(_campoDaBusca)] {
            if (campo) campo->setFocus();
        });
    QList<QWidget*> filhos{linha};
    if (!_erroDaBusca.isEmpty()) {
        QLabel* erro = bl::rotulo(_erroDaBusca, tema::Papel::legenda, c.erro);
        erro->setObjectName(u"ia-local-erro-da-busca"_s);
        filhos << erro;
    }
    // An unset list means that no search has succeeded yet and shows nothing; a set but empty one
    // means that the search found no model.
    if (_resultadosHf && _resultadosHf->isEmpty()) {
        QLabel* nada = bl::rotulo(idioma::t(u"Nada encontrado com esse nome."_s), tema::Papel::corpo,
                                  c.naSuperficieVariante);
        nada->setObjectName(u"ia-local-nada-encontrado"_s);
        filhos << nada;
    }
    // A failed search does not clear the list, so earlier results can stand below the error
    // message.
    if (_resultadosHf && !_resultadosHf->isEmpty()) {
        auto* lista = new QWidget;
        lista->setObjectName(u"ia-local-resultados"_s);
        auto* col = new QVBoxLayout(lista);
        col->setContentsMargins(0, 4, 0, 0);
        col->setSpacing(4);
        for (int i = 0; i < _resultadosHf->size() && i < kResultadosMostrados; ++i)
            col->addWidget(_linhaDaBusca((*_resultadosHf)[i]));
        filhos << lista;
    }
    return bl::cartao(
        u"buscar"_s, idioma::t(u"Buscar no Hugging Face"_s),
        idioma::t(u"Qualquer modelo GGUF público. Fora do catálogo, confira a licença antes de usar."_s),
        nullptr, filhos, u"ia-local-busca"_s);
}

// Builds one result row. The answer's own fields give the texts, while the logo and its colour are
// worked out from the author and from the family recognised in the model's name.
QWidget* IaLocalPage::_linhaDaBusca(const ResultadoDaBusca& r) {
    const tema::Cores& c = tema::atual().cores();
    QPointer<IaLocalPage> eu(this);
    auto* linha = new LinhaClicavel;
    linha->setObjectName(u"ia-local-resultado-"_s + r.id);
    auto* l = new QHBoxLayout(linha);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(10);
    const QString autor = r.autor();
    const QString familia = logos::familiaPeloNome(r.nome());
    // The table is asked in lower case, so an author written "Qwen" is looked up as "qwen". The
    // family's logo is the second choice.
    QString logo = _ia.logosPorOrganizacao.value(autor.toLower());
    if (logo.isEmpty()) logo = _ia.logoDe(familia);
    l->addWidget(new LogoDoModelo(_ia.logos(), autor, logo, corDaFamilia(familia), 36), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* nome = bl::rotulo(r.nome(), tema::Papel::corpo, c.naSuperficie, true);
    nome->setObjectName(u"nome"_s);
    // A long model name is cut by the row's width instead of widening the card; the tooltip holds
    // the full id.
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nome->setToolTip(componentes::dicaLiteral(r.id));
    textos->addWidget(nome);
    auto* meta = new QWidget;
    auto* fluxo = new LayoutDeFluxo(6, 2, Qt::AlignLeft, meta);
    fluxo->setContentsMargins(0, 0, 0, 0);
    fluxo->addWidget(bl::rotulo(autor, tema::Papel::legenda, c.naSuperficieVariante));
    const QString codigo = Idioma::codigo();
    fluxo->addWidget(componentes::iconeFixo(u"baixar"_s, c.naSuperficieVariante, 12));
    QLabel* downloads =
        bl::rotulo(vitrine::numeroCurto(r.downloads, codigo), tema::Papel::legenda, c.naSuperficieVariante);
    downloads->setObjectName(u"downloads"_s);
    fluxo->addWidget(downloads);
    fluxo->addWidget(componentes::iconeFixo(u"gostei"_s, c.naSuperficieVariante, 12));
    fluxo->addWidget(
        bl::rotulo(vitrine::numeroCurto(r.likes, codigo), tema::Papel::legenda, c.naSuperficieVariante));
    if (!r.licenca.isEmpty()) {
        QLabel* lic = bl::rotulo(
            r.licenca, tema::Papel::legenda,
            QColor::fromRgba(catalogo::licencaPermissiva(r.licenca) ? 0xFF16A34A : 0xFFB45309), true);
        lic->setObjectName(u"licenca"_s);
        fluxo->addWidget(lic);
    }
    textos->addWidget(meta);
    l->addLayout(textos, 1);
    l->addWidget(componentes::iconeFixo(u"chevronDireita"_s, c.naSuperficieVariante, 16), 0,
                 Qt::AlignVCenter);
    // The row is held weakly because a redraw can delete it between the press and the repository's
    // answer.
    QPointer<QWidget> ancora(linha);
    const QString id = r.id;
    linha->aoClicar([eu, id, ancora] {
        if (eu) assincrono::soltar(eu->abrirRepositorio(id, ancora), u"[ia-local] repositório: "_s);
    });
    return linha;
}

// Places the popover under the row, inside the window with a margin of 16. In a window of 1000 by
// 800 with a row at (40, 300) of height 60, the size is 620 by 560 and the left edge 40; the top
// would be 360 but is held at 224, so the popover covers the row rather than leave the window.
QRect IaLocalPage::lugarDoPopover(QSize janela, QRect linha) {
    const int largura = std::clamp(janela.width() - 32, 0, 620);
    const int altura = std::clamp(janela.height() - 48, 0, 560);
    // The qMax keeps the upper bound from falling below 16, as std::clamp is undefined when its
    // bounds cross: a window 20 wide would give a bound of 4.
    const int esquerda = std::clamp(linha.x(), 16, qMax(16, janela.width() - largura - 16));
    const int topo = std::clamp(linha.y() + linha.height(), 16, qMax(16, janela.height() - altura - 16));
    return QRect(esquerda, topo, largura, altura);
}

// Runs a search for the field's text, or for an empty text when the field has not been built. The
// ring is raised and the old error cleared before the request, and the redraw at each end shows
// the change.
QCoro::Task<> IaLocalPage::buscar() {
    QPointer<IaLocalPage> eu(this);
    const QString texto = _campoDaBusca ? _campoDaBusca->text() : QString();
    // Each search takes the next number: if search 2 starts while 1 is running, the end of 1 finds
    // 2 here and leaves the ring turning.
    const quint64 geracao = ++_geracaoDaBusca;
    _buscando = true;
    _erroDaBusca.clear();
    _pedirRedesenho();
    std::optional<QList<ResultadoDaBusca>> achados;
    try {
        CatalogoIaLocal leitor;
        achados = co_await leitor.buscarNoHuggingFace(texto);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] busca: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (achados)
        _resultadosHf = std::move(achados);
    else
        _erroDaBusca = idioma::t(u"Não consegui falar com o Hugging Face agora."_s);
    // An older search finishing late does not clear the ring of a newer one.
    if (geracao == _geracaoDaBusca) _buscando = false;
    _pedirRedesenho();
}

// Fetches the repository, lets the person pick a file and passes it to the licence and download
// step. The id is taken by value because the coroutine outlives the click that started it.
QCoro::Task<> IaLocalPage::abrirRepositorio(QString id, QPointer<QWidget> linha) {
    QPointer<IaLocalPage> eu(this);
    std::optional<RepositorioHf> repo;
    try {
        CatalogoIaLocal leitor;
        repo = co_await leitor.abrirRepositorio(id);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] repositório: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (!repo) {
        // A failed fetch is told to the person, since the press would otherwise seem to do
        // nothing; a popover closed without a choice ends quietly further down.
        aviso(idioma::t(u"Não consegui falar com o Hugging Face agora."_s));
        co_return;
    }
    const std::optional<ModeloParaBaixar> m = co_await _escolherNoRepositorio(*repo, linha);
    // An empty choice covers both a dismissed popover and a row that is no longer on screen.
    if (!eu || !m) co_return;
    co_await eu->pedirLicencaEBaixar(*m);
}

QCoro::Task<std::optional<ModeloParaBaixar>> IaLocalPage::_escolherNoRepositorio(RepositorioHf repo,
                                                                                 QPointer<QWidget> linha) {
    // A row that a rebuild took off the screen (a new search, a redraw) anchors nothing.
    if (!linha || !linha->isVisible() || !linha->window()) co_return std::nullopt;
    QWidget* janela = linha->window();
    // The row's corner is translated to the window's coordinates, the ones lugarDoPopover works
    // in; the row's own position is relative to its parent.
    const QRect lugar =
        lugarDoPopover(janela->size(), QRect(linha->mapTo(janela, QPoint(0, 0)), linha->size()));
    QPointer<PopoverDoRepositorio> popover = new PopoverDoRepositorio(janela, lugar, repo, _ia);
    // Read as it ends: the popover deletes itself once closed.
    auto escolhido = std::make_shared<std::optional<ModeloParaBaixar>>();
    // Connected before the wait below on purpose: Qt runs slots in the order of connection, so the
    // choice is stored by the time the coroutine resumes.
    connect(popover.data(), &PopoverDoRepositorio::terminou, popover.data(),
            [escolhido, p = popover.data()] { *escolhido = p->escolhido(); });
    co_await qCoro(popover.data(), &PopoverDoRepositorio::terminou);
    std::optional<ModeloParaBaixar> r = *escolhido;
    co_return r;
}
