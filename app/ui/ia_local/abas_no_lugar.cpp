// The local AI page's models and catalogue tabs kept across the service's changes. Each tab's
// scroll area is made once per theme and language; a change of the service then goes through
// its pieces and makes again only those whose signature (what they show) changed: a model
// added or removed adds or removes its row, a new filter or order moves the catalogue's cards,
// and a download's progress (IaLocal::progressoDoDownload) sets its bars and figures alone.
// The rows and cards are made only when they come into view (vagas_no_lugar).

#include "ui/ia_local/abas_no_lugar.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ui/base/componentes.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/catalogo_cartoes.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/vitrine.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;
namespace cc = catalogo_cartoes;
namespace anl = abas_no_lugar;

namespace abas_no_lugar {

// The box starts hidden and stays so until trocar gives it a piece. Troca has no destructor of its
// own for the box, so the widget's lifetime is that of the Qt parent it is placed under.
Troca::Troca(QWidget* pai) : _caixa(new QWidget(pai)) {
    _coluna = new QVBoxLayout(_caixa);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    _caixa->hide();
}

// Compares the signature with the one kept and calls `fazer` when they differ or the piece has
// gone. `_atual` is a QPointer, so a piece deleted elsewhere reads as null and is made again. When
// `fazer` returns null the box hides, and the next call runs `fazer` again even for the same
// signature.
void Troca::trocar(const QString& assinatura, const std::function<QWidget*()>& fazer) {
    if (_atual && assinatura == _assinatura) {
        _caixa->setVisible(true);
        return;
    }
    // The new piece first: it may take over a child of the old one (the search field).
    QWidget* novo = fazer();
    if (_atual) componentes::tirarDaTela(_atual);
    _atual = novo;
    _assinatura = assinatura;
    if (novo) _coluna->addWidget(novo);
    _caixa->setVisible(novo != nullptr);
    // A child added to a parent already on screen is not shown by itself, so it is shown here
    // rather than at the next layout pass.
    if (novo && _caixa->isVisible()) novo->show();
}

// Clearing the signature along with the piece returns the box to its first state, so the next
// trocar makes a new piece whatever it is asked for.
void Troca::esvaziar() {
    if (_atual) componentes::tirarDaTela(_atual);
    _atual = nullptr;
    _assinatura.clear();
    _caixa->hide();
}

} // namespace abas_no_lugar

namespace {

// A piece added to a box already on screen is shown at once (a layout shows it only at the next
// pass of the event loop, and a frame drawn before would leave its place empty).
void mostrarNoLugar(QWidget* w) {
    // isVisible is true when the whole chain of parents is on screen, so inside a hidden tab this
    // does nothing. The parent check also keeps a widget without a parent from opening as a window
    // of its own.
    if (w && w->parentWidget() && w->parentWidget()->isVisible() && !w->isVisible()) w->show();
}

// Joins what a whole tab depends on: dark or light, text scale and language. A dark theme at scale
// 1.25 gives "1|1.25|" followed by the language code, and a change in any of the three makes the
// kept tabs be built again.
QString chaveDoTemaNoLugar() {
    const tema::Tema& t = tema::atual();
    return QString::number(t.escuro()) + u'|' + QString::number(t.escalaTexto()) + u'|' + Idioma::codigo();
}

// Without a verdict the result is "-". With one it holds three separators even when the texts are
// empty, so the two cases cannot be confused.
QString assinaturaDoVeredito(const std::optional<Veredito>& v) {
    if (!v) return u"-"_s;
    return QStringList{QString::number(int(v->selo)), v->explicacao, v->resumo, v->sugestao}.join(u'\x1f');
}

// Puts the widgets of `ordem` first in `coluna`, in that order, moving only those out of place.
void ordenarNaColunaNoLugar(QVBoxLayout* coluna, const QList<QWidget*>& ordem) {
    // After step i the places 0 to i hold the first entries of `ordem`. With A B C in the column
    // and C A asked for, C is taken from place 2 and put at 0, giving C A B; A is then already
    // right and B is left behind them. The entries must be distinct, which the callers ensure by
    // skipping ids already seen.
    for (int i = 0; i < ordem.size(); ++i) {
        QLayoutItem* item = coluna->itemAt(i);
        if (item && item->widget() == ordem[i]) continue;
        const int onde = coluna->indexOf(ordem[i]);
        // takeAt hands over the layout item, which must be deleted here; the widget itself lives
        // on and is inserted again.
        if (onde >= 0) delete coluna->takeAt(onde);
        coluna->insertWidget(i, ordem[i]);
    }
}

// Puts `novo` in the page's stack at `indice` in place of what was there.
void porNaPilhaNoLugar(QStackedWidget* pilha, int indice, QWidget* novo) {
    // The old widget and whether this index is current are both read before the insertion, because
    // inserting pushes the old page to `indice` + 1 and moves the current index with it.
    QWidget* antigo = pilha->widget(indice);
    const bool atual = pilha->currentIndex() == indice;
    pilha->insertWidget(indice, novo);
    if (antigo) {
        pilha->removeWidget(antigo);
        componentes::tirarDaTela(antigo);
    }
    // Removing the old page may leave another one current, so the index is set again, but just
    // when this tab was the one being shown.
    if (atual) pilha->setCurrentIndex(indice);
}

} // namespace

// The tabs named here are the ones _atualizarNoLugar knows how to update; a tab added to this test
// needs its own branch there too.
bool IaLocalPage::_abaNoLugar(AbaDaIaLocal aba) const {
    return aba == AbaDaIaLocal::modelos || aba == AbaDaIaLocal::catalogo;
}

void IaLocalPage::_atualizarNoLugar(AbaDaIaLocal aba) {
    // Raised for the whole update so that _reverNoLugar, called from inside it by a show or a
    // resize, puts its work off instead of entering the update again.
    _atualizandoNoLugar = true;
    if (aba == AbaDaIaLocal::modelos)
        _atualizarModelosNoLugar();
    else if (aba == AbaDaIaLocal::catalogo)
        _atualizarCatalogoNoLugar();
    _atualizandoNoLugar = false;
}

void IaLocalPage::_reverNoLugar(AbaDaIaLocal aba) {
    // Shown or resized inside an update (a scroll bar coming): once that update has ended.
    if (_atualizandoNoLugar) {
        QPointer<IaLocalPage> eu(this);
        // A zero timer runs once control is back in the event loop, after the present update. If
        // another update is under way by then, the call does nothing.
        QTimer::singleShot(0, this, [eu, aba] {
            if (eu && !eu->_atualizandoNoLugar) eu->_atualizarNoLugar(aba);
        });
        return;
    }
    _atualizarNoLugar(aba);
}

// Brings the downloads card of one kept tab in line with the service. It is called with the models
// tab's state and with the catalogue's, each having its own card and blocks. Blocks are kept by
// model id: the unchanged ones get new figures, the changed ones are made again, and those whose
// download has ended go.
void IaLocalPage::_atualizarDownloadsNoLugar(anl::Downloads& d) {
    QList<DownloadPtr> abertos;
    // Every state but `concluido` counts as open, so a download that carries an error text still
    // has its block.
    for (const DownloadPtr& x : _ia.baixador().downloads)
        if (x->estado != EstadoDoDownload::concluido) abertos << x;
    // The blocks and the list live inside the card and go with it. `lista` is a plain pointer, so
    // it is cleared by hand, and the empty hash makes the next card start with new blocks.
    if (abertos.isEmpty()) {
        if (d.cartao) componentes::tirarDaTela(d.cartao);
        d.cartao = nullptr;
        d.lista = nullptr;
        d.blocos.clear();
        d.caixa->hide();
        return;
    }
    if (!d.cartao) {
        auto* lista = new QWidget;
        d.lista = new QVBoxLayout(lista);
        d.lista->setContentsMargins(0, 0, 0, 0);
        d.lista->setSpacing(6);
        d.cartao = bl::cartao(u"baixar"_s, idioma::t(u"Downloads"_s), std::nullopt, nullptr, {lista},
                              u"ia-local-downloads"_s);
        d.colunaDaCaixa->addWidget(d.cartao);
        // Any blocks still in the hash belonged to an earlier card, so they must not be taken for
        // children of this one.
        d.blocos.clear();
    }
    // The box is shown before the card because mostrarNoLugar acts only under a visible parent.
    d.caixa->show();
    mostrarNoLugar(d.cartao);
    QSet<QString> vistos;
    QList<QWidget*> ordem;
    for (const DownloadPtr& x : abertos) {
        const QString& id = x->modelo.id;
        // Blocks are keyed by model id, so of two downloads with the same id the first in the
        // service's list is the one shown.
        if (vistos.contains(id)) continue;
        vistos.insert(id);
        // Progress is left out on purpose of the signature's reach: going from 10% to 11% takes
        // the cheap path through _figurasDoBloco, while a new state or error text makes the block
        // again.
        const QString assinatura =
            QStringList{x->modelo.nome, QString::number(int(x->estado)), x->erro}.join(u'\x1f');
        // operator[] adds an empty entry for a new id, whose null widget leads to the making
        // below. The reference holds until the next insertion into the hash, so it is not kept
        // past this turn of the loop.
        anl::Downloads::Bloco& b = d.blocos[id];
        if (b.widget && b.assinatura == assinatura) {
            _figurasDoBloco(b.widget, *x);
        } else {
            if (b.widget) componentes::tirarDaTela(b.widget);
            b.widget = _blocoDoDownload(*x);
            b.assinatura = assinatura;
            // A block made again lands at the end of the column; ordenarNaColunaNoLugar returns it
            // to its place once the loop is done.
            d.lista->addWidget(b.widget);
            mostrarNoLugar(b.widget);
        }
        ordem << b.widget;
    }
    // Drops the blocks whose id was not met above. erase returns the next iterator, so the loop
    // moves on by itself only when nothing was erased.
    for (auto it = d.blocos.begin(); it != d.blocos.end();) {
        if (!vistos.contains(it.key())) {
            if (it->widget) componentes::tirarDaTela(it->widget);
            it = d.blocos.erase(it);
        } else {
            ++it;
        }
    }
    ordenarNaColunaNoLugar(d.lista, ordem);
}

// ---- The models tab

void IaLocalPage::_atualizarModelosNoLugar() {
    // A negative index means the page has no models tab now, and there is nothing to update.
    const int indice = _abas.indexOf(AbaDaIaLocal::modelos);
    if (indice < 0) return;
    const QString chave = chaveDoTemaNoLugar();
    QPointer<IaLocalPage> eu(this);
    // A new theme or language makes the tab again; its scroll position is kept.
    std::optional<int> rolagemAntiga;
    // The tab is built from nothing when it has no state yet, when its scroll area was deleted,
    // when the theme key changed, or when the stack holds some other widget at this index.
    // Otherwise the existing widgets are kept and the code below adjusts them.
    if (!_modelosNoLugar || !_modelosNoLugar->rolagem || _modelosNoLugar->tema != chave ||
        _pilha->widget(indice) != _modelosNoLugar->rolagem) {
        // Read before porNaPilhaNoLugar lets the old scroll area go; afterwards there would be no
        // position left to read.
        if (_modelosNoLugar && _modelosNoLugar->rolagem)
            rolagemAntiga = _modelosNoLugar->rolagem->verticalScrollBar()->value();
        auto m = std::make_unique<anl::Modelos>();
        m->tema = chave;
        auto* denovo = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Procurar de novo"_s));
        denovo->setObjectName(u"ia-local-procurar-de-novo"_s);
        IaLocal* ia = &_ia;
        // The page is the connection's context, so the click is disconnected when the page is
        // destroyed. The lambda needs just the service.
        connect(denovo, &QToolButton::clicked, this,
                [ia] { assincrono::soltar(ia->atualizarModelosNoPc(), u"[ia-local] modelos: "_s); });
        m->lista = new QWidget;
        m->lista->setObjectName(u"ia-local-lista-de-modelos"_s);
        m->colunaDaLista = new QVBoxLayout(m->lista);
        m->colunaDaLista->setContentsMargins(0, 0, 0, 0);
        m->colunaDaLista->setSpacing(6);
        // The list and this empty notice sit in the card together; the visibility set further down
        // leaves one of them showing.
        m->vazio = bl::vazio(u"vazio"_s, idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s),
                             _botaoParaAba(idioma::t(u"Abrir o catálogo"_s), AbaDaIaLocal::catalogo,
                                           u"ia-local-abrir-catalogo"_s));
        QWidget* cartao = bl::cartao(
            u"memoria"_s, idioma::t(u"Modelos no seu PC"_s),
            idioma::t(u"Inclui os que você já tem no LM Studio e no Ollama — usados no lugar, sem copiar."_s),
            denovo, {m->lista, m->vazio}, u"ia-local-modelos-no-pc"_s);
        m->downloads.caixa = new QWidget;
        m->downloads.colunaDaCaixa = new QVBoxLayout(m->downloads.caixa);
        m->downloads.colunaDaCaixa->setContentsMargins(0, 0, 0, 0);
        m->downloads.caixa->hide();
        m->sugestao = std::make_unique<anl::Troca>();
        QWidget* conteudo = _aba(AbaDaIaLocal::modelos, {cartao, m->downloads.caixa, m->sugestao->caixa()});
        // _aba must return a QScrollArea here. The cast gives null for anything else, and the
        // scroll area is used without a check at the end of this method.
        m->rolagem = qobject_cast<QScrollArea*>(conteudo);
        porNaPilhaNoLugar(_pilha, indice, conteudo);
        vagas_no_lugar::acompanhar(m->rolagem, [eu] {
            if (eu) eu->_reverNoLugar(AbaDaIaLocal::modelos);
        });
        // Replacing the old state frees its maps and Troca objects, while the widgets they pointed
        // to belong to the page that was taken out of the stack.
        _modelosNoLugar = std::move(m);
    }
    anl::Modelos& m = *_modelosNoLugar;

    QSet<QString> vistos;
    QList<QWidget*> ordem;
    for (const ModeloNoPc& modelo : _ia.modelosNoPc) {
        // The path is a model's identity here: a path listed twice gets one row, the first.
        if (vistos.contains(modelo.caminho)) continue;
        vistos.insert(modelo.caminho);
        // A new key starts as a null pointer, and the reference lets the slot created below be
        // stored straight into the hash.
        VagaDaIaLocal*& v = m.vagas[modelo.caminho];
        if (!v) {
            v = new VagaDaIaLocal(modelo.caminho);
            m.colunaDaLista->addWidget(v);
            mostrarNoLugar(v);
        }
        const MarcaDoArquivo marca = _marcaDoArquivo(modelo.nome);
        // Joins what the row depends on. The active flag is part of it, so when the active model
        // changes from A to B, A goes from "1" to "0" and B from "0" to "1": these two rows are
        // made again and the others stay.
        const QString assinatura =
            QStringList{modelo.nome,
                        QString::number(modelo.tamanho),
                        QString::number(int(modelo.origem)),
                        _ia.config.modeloAtivo == modelo.caminho ? u"1"_s : u"0"_s,
                        assinaturaDoVeredito(_ia.veredito(_ia.especificacaoDe(modelo))),
                        marca.familia,
                        marca.logo,
                        marca.cor ? QString::number(*marca.cor) : u"-"_s}
                .join(u'\x1f');
        // The slot may call this long after the loop has ended, so the model is captured by value
        // and the page through a QPointer. It reads `_modelosNoLugar` afresh instead of using `m`,
        // which may have been replaced by then.
        v->definir(assinatura, [eu, modelo]() -> QWidget* {
            if (!eu) return nullptr;
            QWidget* linha = eu->_linhaModeloNoPc(modelo);
            if (eu->_modelosNoLugar) eu->_modelosNoLugar->alturaDaLinha = linha->sizeHint().height();
            return linha;
        });
        // `ordem` is still empty for the first row, so the divider appears from the second row on.
        v->definirDivisor(!ordem.isEmpty());
        // An unmade row needs some height for the scroll bar to be about right: 58 until a first
        // row has been made, then the height of the last one made.
        v->definirAlturaEstimada(m.alturaDaLinha);
        ordem << v;
    }
    // Removes the rows of models the service no longer lists, after the loop above has noted every
    // path still present.
    for (auto it = m.vagas.begin(); it != m.vagas.end();) {
        if (!vistos.contains(it.key())) {
            componentes::tirarDaTela(it.value());
            it = m.vagas.erase(it);
        } else {
            ++it;
        }
    }
    ordenarNaColunaNoLugar(m.colunaDaLista, ordem);
    m.lista->setVisible(!ordem.isEmpty());
    m.vazio->setVisible(ordem.isEmpty());
    _atualizarDownloadsNoLugar(m.downloads);
    // The suggestion follows the hardware, the catalogue and the settings: made again on every
    // change but a new filter.
    m.sugestao->trocar(QString::number(_versaoDaPagina), [this] { return _autoSugestao(); });
    // Comes after the rows are ordered and the list is shown or hidden, since those steps decide
    // which slots are in view.
    vagas_no_lugar::construirEmVista(m.rolagem);
    // Restored last: setValue clamps to the scroll bar's range, which an unfilled list would leave
    // too short for the old position.
    if (rolagemAntiga) m.rolagem->verticalScrollBar()->setValue(*rolagemAntiga);
}

// ---- The catalogue tab

QString IaLocalPage::_assinaturaDoCartao(const ModeloParaBaixar& m, int largura) const {
    // Gathers what a catalogue card depends on. Whether the model counts as new is judged against
    // the present time, so the mark changes at the first update after its time has passed. The
    // download adds its state and error but not its progress, which _figurasNoCatalogo sets on the
    // finished card.
    const std::optional<Veredito> v = _ia.veredito(m.especificacao());
    const DownloadPtr d = downloadDe(m);
    const std::optional<quint32> cor = corDaFamilia(m.familia);
    return QStringList{json::texto(m.toJson()),
                       assinaturaDoVeredito(v),
                       !m.logo.isEmpty() ? m.logo : _ia.logoDe(m.familia, m.autorOuDoRepo()),
                       cor ? QString::number(*cor) : u"-"_s,
                       m.novoEm(QDateTime::currentDateTimeUtc()) ? u"novo"_s : QString(),
                       _ia.jaBaixado(m) ? u"no-pc"_s : QString(),
                       d ? QString::number(int(d->estado)) + u'|' + d->erro : u"-"_s,
                       QString::number(largura)}
        .join(u'\x1f');
}

// Sets the bar and the status text on the cards that show this download's model. The same model
// may appear twice, in the grid and as the recommended one, so both places are looked at.
void IaLocalPage::_figurasNoCatalogo(const Download& d) {
    if (!_catalogoNoLugar) return;
    const QString chave = u"ia-local-progresso-"_s + d.modelo.id;
    const auto noCartao = [&](QWidget* cartao) {
        if (!cartao) return;
        // The progress area is found by an object name ending in the model's id, whether it is the
        // card itself or a widget inside it. A card without one is left as it is.
        QWidget* area = cartao->objectName() == chave ? cartao : cartao->findChild<QWidget*>(chave);
        if (!area) return;
        if (auto* barra = area->findChild<BarraPintada*>(u"barra"_s)) barra->definirFracao(d.progresso());
        if (auto* status = area->findChild<QLabel*>(u"status"_s)) {
            const QString texto = cc::statusNoCartao(d);
            // Progress comes often, and an unchanged text is not set again, which spares the label
            // needless work.
            if (status->text() != texto) status->setText(texto);
        }
    };
    // value gives null for an id without a slot, and a slot not yet made has no card; the lambda
    // accepts null.
    if (VagaDaIaLocal* v = _catalogoNoLugar->vagas.value(d.modelo.id)) noCartao(v->cartao());
    if (_catalogoNoLugar->idDoDestaque == d.modelo.id) noCartao(_catalogoNoLugar->destaque->atual());
}

void IaLocalPage::_atualizarCatalogoNoLugar() {
    // Works in a fixed order: the frame of the tab if it must be built, then the filtered and
    // sorted entries, the sizes, the pieces above the grid, the headings and slots, and the
    // removal of what is gone. The grid receives its items after that, and cards in view are made
    // last.
    const int indice = _abas.indexOf(AbaDaIaLocal::catalogo);
    if (indice < 0) return;
    const QString chave = chaveDoTemaNoLugar();
    QPointer<IaLocalPage> eu(this);
    std::optional<int> rolagemAntiga;
    if (!_catalogoNoLugar || !_catalogoNoLugar->rolagem || _catalogoNoLugar->tema != chave ||
        _pilha->widget(indice) != _catalogoNoLugar->rolagem) {
        if (_catalogoNoLugar && _catalogoNoLugar->rolagem)
            rolagemAntiga = _catalogoNoLugar->rolagem->verticalScrollBar()->value();
        // The pieces are created empty and hidden, and the rest of this method fills them, on the
        // first pass as on later ones.
        auto c = std::make_unique<anl::Catalogo>();
        c->tema = chave;
        const tema::Cores& cores = tema::atual().cores();
        c->downloads.caixa = new QWidget;
        c->downloads.colunaDaCaixa = new QVBoxLayout(c->downloads.caixa);
        c->downloads.colunaDaCaixa->setContentsMargins(0, 0, 0, 0);
        c->downloads.caixa->hide();
        c->buscaESugestao = std::make_unique<anl::Troca>();
        c->data = bl::rotulo(QString(), tema::Papel::legenda, cores.naSuperficieVariante);
        c->data->setObjectName(u"ia-local-catalogo-data"_s);
        c->data->hide();
        c->destaque = std::make_unique<anl::Troca>();
        c->barra = std::make_unique<anl::Troca>();
        c->vazio = std::make_unique<anl::Troca>();
        c->esqueleto = std::make_unique<anl::Troca>();
        c->grade = new GradeDoCatalogoIaLocal;
        QWidget* cartao =
            bl::cartao(u"brilhos"_s, idioma::t(u"Catálogo"_s),
                       idioma::t(u"Modelos de código aberto com licença livre, baixados direto do Hugging "
                                 u"Face. O selo diz como cada um "
                                 u"roda neste PC."_s),
                       nullptr,
                       {c->data, c->destaque->caixa(), c->barra->caixa(), c->vazio->caixa(),
                        c->esqueleto->caixa(), c->grade},
                       u"ia-local-catalogo"_s);
        QWidget* conteudo =
            _aba(AbaDaIaLocal::catalogo, {c->downloads.caixa, c->buscaESugestao->caixa(), cartao});
        c->rolagem = qobject_cast<QScrollArea*>(conteudo);
        porNaPilhaNoLugar(_pilha, indice, conteudo);
        vagas_no_lugar::acompanhar(c->rolagem, [eu] {
            if (eu) eu->_reverNoLugar(AbaDaIaLocal::catalogo);
        });
        _catalogoNoLugar = std::move(c);
    }
    anl::Catalogo& c = *_catalogoNoLugar;

    _atualizarDownloadsNoLugar(c.downloads);
    c.buscaESugestao->trocar(QString::number(_versaoDaPagina), [this] {
        // The width sets the first number of columns; GradeLocal adapts to later resizes on its
        // own.
        return new GradeLocal({_buscaHf(), _autoSugestao()}, _larguraDoMiolo());
    });

    const vitrine::SeloDe selo = [this](const ModeloParaBaixar& m) { return seloDe(m); };
    QList<ModeloParaBaixar> filtrados;
    for (const ModeloParaBaixar& m : _ia.catalogo)
        if (vitrine::passaNoFiltro(m, _filtro, selo)) filtrados << m;
    // Sorting comes before grouping, so the families are built from a list already in the chosen
    // order.
    const QList<ModeloParaBaixar> ordenados = vitrine::ordenar(filtrados, _filtro.ordem, selo);
    const auto grupos = vitrine::agruparPorFamilia(ordenados);
    // The sort order is not counted as a filter: changing it keeps the recommended card, while a
    // use, size or family choice removes it.
    const bool semFiltro = _filtro.uso == vitrine::UsoNoCatalogo::todos &&
                           _filtro.tamanho == vitrine::TamanhoNoCatalogo::qualquer && !_filtro.familia;
    const std::optional<ModeloParaBaixar> recomendado =
        semFiltro ? vitrine::recomendadoPara(_ia.catalogo, selo) : std::nullopt;

    if (_ia.catalogoAtualizadoEm) {
        c.data->setText(
            idioma::t(u"Atualizado em {data}"_s)
                .replace(u"{data}"_s, cc::dataCurta(*_ia.catalogoAtualizadoEm, Idioma::codigo())));
        c.data->show();
    } else {
        c.data->hide();
    }
    // Inside a card: its margins less, and the room of the scroll bar whether it shows or not,
    // so that the bar coming and going (a filter, a resize) never changes the cards' width.
    const int largura =
        qMax(200, _larguraDoMiolo() - 28 - c.rolagem->verticalScrollBar()->sizeHint().width());
    const int colunas = cc::colunasDoCatalogo(largura);
    // With 900 of inner width and a scroll bar of 14, `largura` is 900 - 28 - 14 = 858; three
    // columns with two gaps of 12 then give (858 - 24) / 3 = 278 per card. The 28 is the sum of
    // the side margins in blocos_ia_local::cartao and must follow them.
    const int larguraDoCartao = qMax(160, (largura - 12 * (colunas - 1)) / colunas);
    const int alturaDoCartao = qRound(cc::alturaDoCartao(tema::atual().escalaTexto()));
    c.grade->definirTamanhoDoCartao(larguraDoCartao, alturaDoCartao);

    QList<GradeDoCatalogoIaLocal::Item> itens;
    QSet<QString> vistos;
    QSet<QString> familiasVistas;
    // The placeholder appears while loading with nothing to show. A reload over an existing
    // catalogue keeps its cards on screen. Here `vistos` and `familiasVistas` stay empty, so the
    // steps below clear the headings and hide the grid.
    if (_ia.carregandoCatalogo && _ia.catalogo.isEmpty()) {
        c.destaque->esvaziar();
        c.idDoDestaque.clear();
        c.barra->esvaziar();
        c.vazio->esvaziar();
        // The placeholder depends on the layout alone, so it is made again when a resize changes
        // the columns or the card width.
        c.esqueleto->trocar(
            QString::number(colunas) + u'|' + QString::number(larguraDoCartao),
            [colunas, larguraDoCartao] { return cc::esqueletoDoCatalogo(colunas, larguraDoCartao); });
    } else {
        c.esqueleto->esvaziar();
        if (recomendado) {
            const ModeloParaBaixar r = *recomendado;
            c.destaque->trocar(_assinaturaDoCartao(r, largura) + u"|destaque"_s, [this, r, largura] {
                const QString logo = !r.logo.isEmpty() ? r.logo : _ia.logoDe(r.familia, r.autorOuDoRepo());
                return cc::destaqueRecomendado(_ia.logos(), r, _ia.veredito(r.especificacao()), logo,
                                               corDaFamilia(r.familia), _acaoDe(r, true),
                                               QDateTime::currentDateTimeUtc(), largura);
            });
            // Kept in step with the piece so that _figurasNoCatalogo knows whose progress the
            // recommended card shows; it is cleared wherever the piece is emptied.
            c.idDoDestaque = r.id;
        } else {
            c.destaque->esvaziar();
            c.idDoDestaque.clear();
        }
        // This list serves the signature alone. Families repeated in it do no harm, and one added
        // to the catalogue or to the known families makes the filter bar again.
        QStringList familiasDoMenu;
        for (const ModeloParaBaixar& m : _ia.catalogo)
            familiasDoMenu << m.familia;
        for (const FamiliaDoCatalogo& f : _ia.familias)
            familiasDoMenu << f.id;
        // A missing family is written as a separator character, which keeps it apart from a family
        // whose id is an empty text.
        c.barra->trocar(QStringList{QString::number(int(_filtro.uso)), QString::number(int(_filtro.tamanho)),
                                    _filtro.familia.value_or(u"\x1e"_s), QString::number(int(_filtro.ordem)),
                                    familiasDoMenu.join(u'\x1e')}
                            .join(u'\x1f'),
                        [this] { return _barraDeFiltros(); });
        // An empty catalogue and a filter that matches nothing have different signatures, so
        // passing from one to the other makes the notice again.
        if (filtrados.isEmpty())
            c.vazio->trocar(_ia.catalogo.isEmpty() ? u"sem-catalogo"_s : u"sem-resultado"_s,
                            [this] { return _vazioDoCatalogo(); });
        else
            c.vazio->esvaziar();

        for (const auto& [familia, entradas] : grupos) {
            familiasVistas.insert(familia);
            const std::optional<FamiliaDoCatalogo> f = _ia.familia(familia);
            const QString org = f ? f->orgNome : QString();
            const QString logo = _ia.logoDe(familia);
            const std::optional<quint32> cor = corDaFamilia(familia);
            const int quantos = int(entradas.size());
            // The count is part of the heading's signature: a filter that cuts a family from 5
            // models to 3 makes its heading again while the three cards remain.
            const QString assinatura =
                QStringList{org, logo, cor ? QString::number(*cor) : u"-"_s, QString::number(quantos)}.join(
                    u'\x1f');
            anl::Catalogo::Cabecalho& cab = c.cabecalhos[familia];
            if (!cab.widget || cab.assinatura != assinatura) {
                if (cab.widget) componentes::tirarDaTela(cab.widget);
                cab.widget = cc::cabecalhoDaFamilia(_ia.logos(), familia, org, logo, cor, quantos);
                cab.widget->setParent(c.grade);
                cab.assinatura = assinatura;
            }
            // The flag tells the grid which items are headings and which are cards.
            itens.append({cab.widget, true});
            for (const ModeloParaBaixar& m : entradas) {
                vistos.insert(m.id);
                VagaDaIaLocal*& v = c.vagas[m.id];
                if (!v) v = new VagaDaIaLocal(m.id, c.grade);
                v->definirAlturaEstimada(alturaDoCartao);
                // The card's width is in the signature, so a resize that changes it has the cards
                // made again, each when its slot next needs it.
                v->definir(_assinaturaDoCartao(m, larguraDoCartao), [eu, m, larguraDoCartao]() -> QWidget* {
                    return eu ? eu->_cardDoCatalogo(m, larguraDoCartao) : nullptr;
                });
                itens.append({v, false});
            }
        }
    }
    // Entries no longer in the catalogue go; those the filter leaves out are only hidden, so
    // taking the filter back shows the same cards.
    QSet<QString> noCatalogo;
    for (const ModeloParaBaixar& m : _ia.catalogo)
        noCatalogo.insert(m.id);
    for (auto it = c.vagas.begin(); it != c.vagas.end();) {
        if (!noCatalogo.contains(it.key())) {
            componentes::tirarDaTela(it.value());
            it = c.vagas.erase(it);
            continue;
        }
        it.value()->setVisible(vistos.contains(it.key()));
        ++it;
    }
    // Unlike the card slots, the heading of a family with nothing to show is dropped, and it is
    // made again if the family returns.
    for (auto it = c.cabecalhos.begin(); it != c.cabecalhos.end();) {
        if (!familiasVistas.contains(it.key())) {
            if (it->widget) componentes::tirarDaTela(it->widget);
            it = c.cabecalhos.erase(it);
            continue;
        }
        // setParent leaves a widget hidden, so a heading made above needs this to appear.
        if (it->widget) it->widget->setVisible(true);
        ++it;
    }
    c.grade->definirItens(itens);
    c.grade->setVisible(!itens.isEmpty());
    // Signatures ignore progress, so a card that was kept could hold old figures; the open
    // downloads are written to their cards here.
    for (const DownloadPtr& d : _ia.baixador().downloads)
        if (d->estado != EstadoDoDownload::concluido) _figurasNoCatalogo(*d);
    vagas_no_lugar::construirEmVista(c.rolagem);
    if (rolagemAntiga) c.rolagem->verticalScrollBar()->setValue(*rolagemAntiga);
}

// The light path for a transfer's progress: it looks up the download, sets figures on the blocks
// and cards that exist, and leaves the signatures alone. An id the downloader no longer knows is
// ignored.
void IaLocalPage::_progressoDoDownload(const QString& id) {
    const DownloadPtr d = _ia.baixador().porId(id);
    if (!d) return;
    const auto figuras = [&](anl::Downloads& ds) {
        // constFind rather than operator[], which would add an empty block for an id this tab does
        // not show.
        const auto it = ds.blocos.constFind(id);
        if (it != ds.blocos.constEnd() && it->widget) _figurasDoBloco(it->widget, *d);
    };
    if (_modelosNoLugar) figuras(_modelosNoLugar->downloads);
    if (_catalogoNoLugar) {
        figuras(_catalogoNoLugar->downloads);
        _figurasNoCatalogo(*d);
    }
    // The overview's downloads card has its block updated in place as well: a transfer tells
    // its figures several times a second, and the overview is never made again for them. A
    // tab not made yet (or already stale) takes the figures when it is made.
    const int visao = _abas.indexOf(AbaDaIaLocal::visao);
    if (visao < 0 || _abaDesatualizada.value(visao)) return;
    QWidget* conteudo = _pilha->widget(visao);
    if (QWidget* bloco = conteudo ? conteudo->findChild<QWidget*>(u"ia-local-download-"_s + id) : nullptr) {
        _figurasDoBloco(bloco, *d);
        return;
    }
    // A download the overview does not show yet: its card changes.
    _abaDesatualizada[visao] = true;
    if (_barra->currentIndex() == visao) _pedirRedesenho();
}
