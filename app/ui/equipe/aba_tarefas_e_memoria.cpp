/*
 * Holds the loading and drawing cycle that the team tabs share, and builds the tasks tab and the
 * AI memory tab on it. A load asks the server, passes the answer to the tab's _receber and
 * rebuilds the content, where _desenhar fills a fresh column. Changes go to the server first and
 * are followed by another load, so the lists are not edited locally. The work runs in coroutines
 * that may outlast the widget, so each keeps a QPointer to it and tests that after waiting, before
 * touching members. A tab with a floating button must set it before the redraw, which reserves
 * room for it.
 */
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/equipe/abas_da_equipe.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using gestao_equipe::textoDe;

namespace {

const tema::Cores& cores() {
    return tema::atual().cores();
}

// Room for the floating button under the last row.
constexpr int kFolgaDoBotao = 64;

// Returned without a parent; _definirBotao gives it one and takes care of placing it.
QPushButton* botaoFlutuante(const QString& texto, const QString& icone, const QString& nome) {
    auto* b = componentes::botao(texto, "preenchido");
    b->setObjectName(nome);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().naPrimaria));
    return b;
}

} // namespace

// ---- What the four tabs share

AbaCarregadaDaEquipe::AbaCarregadaDaEquipe(QString prefixo, QString sufixo, ResumoEquipe equipe, QWidget* pai)
    : QWidget(pai), _equipe(std::move(equipe)), _sufixo(std::move(sufixo)) {
    // Reads _equipe and not the parameter, which has already been moved from.
    setObjectName(prefixo + _equipe.id);
    // Lets the tab itself take the keyboard focus by click or Tab, so that F5 reaches
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    // Colours and icons are set while the widgets are being built, so a theme change needs a full
    // rebuild. This only registers it; the first drawing is left to the derived constructors,
    // since virtual calls made here would not reach their overrides.
    gestao_equipe_tela::redesenharNoTema(this, [this] { _redesenhar(); });
}

// The start of the team's own request paths, with the id encoded as a single path segment.
QString AbaCarregadaDaEquipe::_base() const {
    return u"/"_s + ZuSync::segmento(_equipe.id);
}

// Stays silent while the tab is hidden, so a request that fails late does not put a message over
// another page.
void AbaCarregadaDaEquipe::_avisar(const QString& texto) {
    if (isVisible()) equipe_page::avisarEquipe(this, texto);
}

// Reads the tab's data and redraws. It serves the first load, the refresh button, F5, pulling, the
// retry button and the reload after a change. Nothing is cleared beforehand, so the old content
// stays visible until the answer comes.
QCoro::Task<> AbaCarregadaDaEquipe::_carregar() {
    QPointer<AbaCarregadaDaEquipe> eu(this);
    try {
        auto lendo = EquipeApi::pedir("GET", _base() + _sufixo);
        const Json r = co_await std::move(lendo);
        // The tab may have been destroyed during the wait; from here on no member may be used
        // without this test.
        if (!eu) co_return;
        // Cleared so that an earlier failure leaves no trace once there is an answer. _receber has
        // to run before the redraw, which reads what it stored.
        _falhaInicial.clear();
        _receber(r);
        _redesenhar();
    } catch (const std::exception& e) {
        if (!eu) co_return;
        const QString frase = equipe_page::textoDoErroDaEquipe(e);
        _avisar(frase);
        // If something was loaded before, it stays on screen and the notice is enough. Only a tab
        // that has nothing to show puts the failure in its content, with a button to try again.
        if (!_carregada()) {
            _falhaInicial = frase;
            _redesenhar();
        }
    }
}

// Throws the content away and builds it again from the stored state, in one of three forms:
// waiting, failed on the first load, or loaded. It makes no request, so it can be called at any
// time after construction.
void AbaCarregadaDaEquipe::_redesenhar() {
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    if (!_carregada()) {
        _conteudo = new QWidget;
        auto* v = new QVBoxLayout(_conteudo);
        v->addStretch();
        // No data and no failure text means that the first answer is still awaited.
        if (_falhaInicial.isEmpty()) {
            v->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        } else {
            QLabel* falha = componentes::rotulo(_falhaInicial, "secundario");
            falha->setObjectName(u"equipe-aba-falha"_s);
            falha->setTextFormat(Qt::PlainText);
            falha->setWordWrap(true);
            falha->setAlignment(Qt::AlignCenter);
            v->addWidget(falha);
            auto* tentar = componentes::botao(idioma::t(u"Tentar de novo"_s), "contorno");
            tentar->setObjectName(u"equipe-aba-tentar"_s);
            QPointer<AbaCarregadaDaEquipe> eu(this);
            // The failure text stays up during the new attempt, because _carregar redraws only
            // once it has a result.
            connect(tentar, &QPushButton::clicked, this, [eu] {
                if (eu) assincrono::soltar(eu->_carregar(), u"[equipe] aba: "_s);
            });
            v->addWidget(tentar, 0, Qt::AlignCenter);
        }
        v->addStretch();
        _raiz->addWidget(_conteudo);
        _conteudo->show();
        _posicionarBotao();
        return;
    }
    QVBoxLayout* coluna = nullptr;
    // centroDaGestao sets `coluna` to the layout the tab draws into and returns the scroll area
    // that holds it; pulling runs the same load as the button.
    QScrollArea* centro = centroDaGestao(coluna, aoPuxarCarrega(this, &AbaCarregadaDaEquipe::_carregar));
    // The margins belong to the layout two widgets above the column. The bottom one grows by
    // kFolgaDoBotao when there is a floating button, which would otherwise cover the end of the
    // last row.
    coluna->parentWidget()->parentWidget()->layout()->setContentsMargins(
        tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::gg + (_botao ? kFolgaDoBotao : 0));
    auto* topo = new QHBoxLayout;
    topo->addStretch();
    auto* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    atualizar->setObjectName(u"equipe-aba-atualizar"_s);
    QPointer<AbaCarregadaDaEquipe> eu(this);
    connect(atualizar, &QToolButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->_carregar(), u"[equipe] aba: "_s);
    });
    topo->addWidget(atualizar);
    coluna->addLayout(topo);
    _desenhar(coluna);
    // Takes up the spare height so that a short list stays at the top.
    coluna->addStretch();
    _conteudo = centro;
    _raiz->addWidget(_conteudo);
    _conteudo->show();
    // The new content is stacked above its older siblings, so the floating button has to be raised
    // again after each rebuild.
    _posicionarBotao();
}

// Replaces the floating button, or removes it when given nullptr. The tab becomes the new button's
// parent. It must be shown explicitly, as a child added to a visible widget stays hidden until
// then.
void AbaCarregadaDaEquipe::_definirBotao(QPushButton* botao) {
    if (_botao) componentes::tirarDaTela(_botao);
    _botao = botao;
    if (botao) {
        botao->setParent(this);
        botao->show();
    }
    _posicionarBotao();
}

void AbaCarregadaDaEquipe::_posicionarBotao() {
    if (!_botao) return;
    // Its size comes from the theme's style sheet, which applies once polished.
    _botao->ensurePolished();
    _botao->adjustSize();
    // Puts it in the lower right corner, one gg margin from both edges. In a tab 800 wide, a
    // button 120 wide starts at 680 - gg. It lies outside the layout, so each resize has to call
    // this again.
    _botao->move(width() - _botao->width() - tema::espaco::gg,
                 height() - _botao->height() - tema::espaco::gg);
    _botao->raise();
}

void AbaCarregadaDaEquipe::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _posicionarBotao();
}

void AbaCarregadaDaEquipe::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        assincrono::soltar(_carregar(), u"[equipe] aba: "_s);
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- Tasks

namespace {

// The values the server uses, in the order the menu shows them. They are sent back unchanged by
// _mudar, so they must not be translated.
const QStringList& estadosDaTarefa() {
    static const QStringList e{u"aberta"_s, u"fazendo"_s, u"feita"_s, u"cancelada"_s};
    return e;
}

} // namespace

// An empty or unknown state is labelled as open.
QString AbaTarefas::rotuloDoEstado(const QString& estado) {
    if (estado == u"fazendo") return idioma::t(u"Fazendo"_s);
    if (estado == u"feita") return idioma::t(u"Feita"_s);
    if (estado == u"cancelada") return idioma::t(u"Cancelada"_s);
    return idioma::t(u"Aberta"_s);
}

// Open and cancelled tasks share this last icon; the label and the struck-out title tell them
// apart.
QString AbaTarefas::iconeDoEstado(const QString& estado) {
    if (estado == u"fazendo") return u"relogio"_s;
    if (estado == u"feita") return u"marcado"_s;
    return u"radio_desligado"_s;
}

AbaTarefas::AbaTarefas(ResumoEquipe equipe, QWidget* pai)
    : AbaCarregadaDaEquipe(u"tarefas-"_s, u"/tarefas"_s, std::move(equipe), pai) {
    QPointer<AbaTarefas> eu(this);
    auto* nova = botaoFlutuante(idioma::t(u"Tarefa"_s), u"adicionar"_s, u"equipe-nova-tarefa"_s);
    connect(nova, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->_nova(), u"[equipe] tarefa: "_s);
    });
    // Set before the first redraw so that the bottom margin already counts it. Any user of this
    // tab gets the button, unlike in the memory tab, where the answer decides.
    _definirBotao(nova);
    _redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] tarefas: "_s);
}

void AbaTarefas::_receber(const Json& r) {
    _itens = gestao_equipe::objetosDe(r, "data");
}

void AbaTarefas::_desenhar(QVBoxLayout* coluna) {
    // _itens is read without a test: the base calls _desenhar only after _carregada() has said
    // that there is data.
    if (_itens->isEmpty()) {
        QLabel* vazio = componentes::rotulo(
            idioma::t(
                u"Nenhuma tarefa. Num canal, escreva \"@nome cuida disso\" respondendo a uma mensagem e ela vira tarefa com responsável."_s),
            "secundario");
        vazio->setObjectName(u"equipe-tarefas-vazio"_s);
        vazio->setWordWrap(true);
        vazio->setAlignment(Qt::AlignCenter);
        coluna->addSpacing(tema::espaco::gg);
        coluna->addWidget(vazio);
        return;
    }
    QPointer<AbaTarefas> eu(this);
    for (const Json& t : *_itens) {
        const QString estado = textoDe(t, "estado");
        auto* linha = new QWidget;
        linha->setObjectName(u"equipe-tarefa-"_s + textoDe(t, "id"));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(tema::espaco::p, tema::espaco::p, 0, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        h->addWidget(componentes::iconeFixo(iconeDoEstado(estado), cores().naSuperficieVariante, 22), 0,
                     Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        QLabel* titulo = componentes::textoSimples(textoDe(t, "titulo"), 14.5, cores().naSuperficie);
        titulo->setObjectName(u"tarefa-titulo"_s);
        titulo->setWordWrap(true);
        // The label's own font is changed, so the size and weight chosen above are kept.
        if (estado == u"cancelada") {
            QFont f = titulo->font();
            f.setStrikeOut(true);
            titulo->setFont(f);
        }
        textos->addWidget(titulo);
        const QString responsavel = textoDe(t, "responsavel_nome");
        QLabel* sub =
            componentes::rotulo(rotuloDoEstado(estado) + u" · "_s +
                                    (responsavel.isEmpty() ? idioma::t(u"sem responsável"_s) : responsavel),
                                "legenda");
        sub->setObjectName(u"tarefa-subtitulo"_s);
        sub->setTextFormat(Qt::PlainText);
        textos->addWidget(sub);
        h->addLayout(textos, 1);
        auto* menu = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mudar o estado"_s));
        menu->setObjectName(u"tarefa-menu"_s);
        // The task and its state are captured by value, because a reload can replace _itens while
        // the menu is open.
        connect(menu, &QToolButton::clicked, this, [eu, menu, t, estado] {
            if (!eu) return;
            // This coroutine captures nothing and gets all it needs as parameters. Parameters are
            // copied into the coroutine's frame, while captures would live in the lambda object,
            // which is gone by the time the menu answers.
            auto escolher = [](QPointer<AbaTarefas> eu, QPointer<QToolButton> menu, Json t,
                               QString atual) -> QCoro::Task<> {
                SecaoDoMenu secao;
                for (const QString& e : estadosDaTarefa()) {
                    ItemDoMenu item{rotuloDoEstado(e), iconeDoEstado(e), e};
                    item.marcado = e == atual;
                    item.chave = u"tarefa-estado-"_s + e;
                    secao.itens << item;
                }
                auto abrindo = menuNoControle(menu, {secao});
                const std::optional<QVariant> v = co_await std::move(abrindo);
                // No value means the menu was closed without a choice. The tab may also have gone
                // while it was open.
                if (!v || !eu) co_return;
                auto mudando = eu->_mudar(t, v->toString());
                co_await std::move(mudando);
            };
            assincrono::soltar(escolher(eu, menu, t, estado), u"[equipe] tarefa: "_s);
        });
        h->addWidget(menu, 0, Qt::AlignTop);
        coluna->addWidget(linha);
    }
}

// Sends the new state and then reads the list again. On a failure the list stays as it was and the
// user gets a notice. The task is taken by value because it must last across the waits.
QCoro::Task<> AbaTarefas::_mudar(Json tarefa, QString estado) {
    QPointer<AbaTarefas> eu(this);
    try {
        auto mudando = EquipeApi::pedir("PATCH", u"/tarefa/"_s + ZuSync::segmento(textoDe(tarefa, "id")),
                                        Json{{"estado", json::js(estado)}});
        co_await std::move(mudando);
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
        co_return;
    }
    if (!eu) co_return;
    auto lendo = _carregar();
    co_await std::move(lendo);
}

// Reads the members, asks for the title and the person in a dialog, creates the task and reloads.
// Each wait is followed by a test that the tab still exists.
QCoro::Task<> AbaTarefas::_nova() {
    QPointer<AbaTarefas> eu(this);
    QList<Json> membros;
    try {
        auto lendo = equipe_page::membrosDaEquipe(equipe().id);
        membros = co_await std::move(lendo);
    } catch (const std::exception&) {
        // Without the members the task is still made, without anyone responsible.
    }
    // If the user left the tab while the members were being read, no dialog opens over the page
    // they are on now.
    if (!eu || !isVisible()) co_return;
    struct Escolha {
        QString titulo;
        QString responsavel;
    };
    // Shared between this coroutine and the dialog's handlers: it is read after the dialog has
    // closed, when its widgets can no longer be relied on.
    auto escolha = std::make_shared<Escolha>();
    std::function<QWidget*(largura::Painel&)> construir = [membros, escolha](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-nova-tarefa-dialogo"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Nova tarefa"_s), "tituloDeDialogo"));
        auto* campo = new QLineEdit;
        campo->setObjectName(u"equipe-tarefa-titulo"_s);
        campo->setPlaceholderText(idioma::t(u"O que precisa ser feito"_s));
        coluna->addWidget(campo);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Responsável"_s), "legenda"));
        auto* quem = new QComboBox;
        quem->setObjectName(u"equipe-tarefa-responsavel"_s);
        // The empty id stands for nobody and is what later keeps responsavel_id out of the
        // request.
        quem->addItem(idioma::t(u"Ninguém ainda"_s), QString());
        for (const Json& m : membros)
            quem->addItem(textoDe(m, "nome"), textoDe(m, "user_id"));
        coluna->addWidget(quem);
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            // Closing without a value is what the caller sees as giving up; confirming passes
            // true.
            if (p) p->fechar();
        });
        auto* criar = componentes::botao(idioma::t(u"Criar"_s), "preenchido");
        criar->setObjectName(u"equipe-tarefa-criar"_s);
        // Copies the fields out before closing, for the button as well as for Enter in the title
        // field.
        const auto confirmar = [p, campo, quem, escolha] {
            if (!p) return;
            escolha->titulo = campo->text();
            escolha->responsavel = quem->currentData().toString();
            p->fechar(QVariant(true));
        };
        QObject::connect(criar, &QPushButton::clicked, criar, confirmar);
        QObject::connect(campo, &QLineEdit::returnPressed, criar, confirmar);
        linha->addWidget(cancelar);
        linha->addWidget(criar);
        coluna->addLayout(linha);
        // Put off until the event loop runs again, when the dialog has been built and can take the
        // focus. With the field as context, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    opcoes.altura = 320;
    auto abrindo = largura::abrirPainel(this, std::move(construir), opcoes);
    const std::optional<QVariant> sim = co_await std::move(abrindo);
    const QString titulo = escolha->titulo.trimmed();
    // A title of spaces alone is empty once trimmed; the dialog has closed by then and nothing is
    // sent.
    if (!sim || !eu || titulo.isEmpty()) co_return;
    Json corpo{{"titulo", json::js(titulo)}};
    if (!escolha->responsavel.isEmpty()) corpo["responsavel_id"] = json::js(escolha->responsavel);
    try {
        auto criando = EquipeApi::pedir("POST", _base() + u"/tarefas"_s, corpo);
        co_await std::move(criando);
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
        co_return;
    }
    if (!eu) co_return;
    auto lendo = _carregar();
    co_await std::move(lendo);
}

// ---- AI memory

AbaMemoria::AbaMemoria(ResumoEquipe equipe, QWidget* pai)
    : AbaCarregadaDaEquipe(u"memoria-"_s, u"/memoria"_s, std::move(equipe), pai) {
    // No button is set here, since the right to edit is known only from the answer.
    _redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] memória: "_s);
}

// Besides the entries, the answer says whether this user may edit, and that decides both the
// floating button and the menus on the rows. This runs before the redraw, so the margin and the
// menus match the new right.
void AbaMemoria::_receber(const Json& r) {
    // Editing is allowed only by a literal true: a missing field, another type such as the text
    // "true", or an answer that is not an object all count as no.
    _podeEditar = r.is_object() && r.value("pode_editar", Json(false)) == true;
    _itens = gestao_equipe::objetosDe(r, "data");
    if (_podeEditar) {
        QPointer<AbaMemoria> eu(this);
        // A new button is made on every load; _definirBotao takes the previous one away, so they
        // do not pile up.
        auto* ensinar = botaoFlutuante(idioma::t(u"Ensinar"_s), u"interrogacao"_s, u"equipe-nova-memoria"_s);
        connect(ensinar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->_editar(std::nullopt), u"[equipe] memória: "_s);
        });
        _definirBotao(ensinar);
    } else {
        _definirBotao(nullptr);
    }
}

void AbaMemoria::_desenhar(QVBoxLayout* coluna) {
    QLabel* explica = componentes::rotulo(
        idioma::t(
            u"O que a IA da equipe já aprendeu. Quando alguém pergunta algo que ela não sabe, ela pergunta a quem decide, devolve a resposta e guarda aqui para responder sozinha da próxima vez."_s),
        "secundario");
    explica->setObjectName(u"equipe-memoria-explicacao"_s);
    explica->setWordWrap(true);
    // Added before the list, so an empty memory still shows what it is for.
    coluna->addWidget(explica);
    QPointer<AbaMemoria> eu(this);
    for (const Json& m : *_itens) {
        auto* linha = new QWidget;
        linha->setObjectName(u"equipe-memoria-"_s + textoDe(m, "id"));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(tema::espaco::p, tema::espaco::p, 0, tema::espaco::p);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        QLabel* pergunta =
            componentes::textoSimples(textoDe(m, "pergunta"), 14.5, cores().naSuperficie, true);
        pergunta->setObjectName(u"memoria-pergunta"_s);
        pergunta->setWordWrap(true);
        textos->addWidget(pergunta);
        QLabel* resposta = componentes::rotulo(textoDe(m, "resposta") + u'\n' + idioma::t(u"Por"_s) + u' ' +
                                                   textoDe(m, "criado_por"),
                                               "secundario");
        resposta->setObjectName(u"memoria-resposta"_s);
        resposta->setTextFormat(Qt::PlainText);
        resposta->setWordWrap(true);
        textos->addWidget(resposta);
        h->addLayout(textos, 1);
        if (_podeEditar) {
            auto* menu = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais"_s));
            menu->setObjectName(u"memoria-menu"_s);
            connect(menu, &QToolButton::clicked, this, [eu, menu, m] {
                if (!eu) return;
                auto escolher = [](QPointer<AbaMemoria> eu, QPointer<QToolButton> menu,
                                   Json m) -> QCoro::Task<> {
                    SecaoDoMenu secao;
                    secao.itens << ItemDoMenu{idioma::t(u"Editar"_s), u"editar"_s, u"editar"_s};
                    secao.itens << ItemDoMenu{idioma::t(u"Apagar"_s), u"lixeira"_s, u"apagar"_s, true};
                    // The indexes follow the order of the two insertions above; changing that
                    // order means changing these too.
                    secao.itens[0].chave = u"memoria-editar"_s;
                    secao.itens[1].chave = u"memoria-apagar"_s;
                    auto abrindo = menuNoControle(menu, {secao});
                    const std::optional<QVariant> v = co_await std::move(abrindo);
                    if (!v || !eu) co_return;
                    // Everything other than "editar" goes to the deletion below, so a third menu
                    // entry would need a branch of its own.
                    if (v->toString() == u"editar") {
                        auto editando = eu->_editar(m);
                        co_await std::move(editando);
                    } else {
                        auto apagando = eu->_apagar(m);
                        co_await std::move(apagando);
                    }
                };
                assincrono::soltar(escolher(eu, menu, m), u"[equipe] memória: "_s);
            });
            h->addWidget(menu, 0, Qt::AlignTop);
        }
        coluna->addWidget(linha);
    }
}

// Teaches a new entry when called with nullopt and edits the given one otherwise. It returns when
// the dialog is given up, when the tab is gone or hidden after a failure, or when the save
// succeeds and the list has been read again.
QCoro::Task<> AbaMemoria::_editar(std::optional<Json> entrada) {
    QPointer<AbaMemoria> eu(this);
    QString pergunta = entrada ? textoDe(*entrada, "pergunta") : QString();
    QString resposta = entrada ? textoDe(*entrada, "resposta") : QString();
    // A failed save comes back to the dialog with what was typed, until it is saved or given up.
    while (eu) {
        // Made anew in each round from the latest texts, so a dialog reopened after a failure
        // starts with what the user typed and not with the stored entry.
        auto textos = std::make_shared<QPair<QString, QString>>(pergunta, resposta);
        const QString titulo = entrada ? idioma::t(u"Editar memória"_s) : idioma::t(u"Ensinar a IA"_s);
        std::function<QWidget*(largura::Painel&)> construir = [textos, titulo](largura::Painel& painel) {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"equipe-memoria-dialogo"_s);
            auto* coluna = new QVBoxLayout(caixa);
            coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
            coluna->setSpacing(tema::espaco::m);
            coluna->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
            coluna->addWidget(componentes::rotulo(idioma::t(u"Pergunta"_s), "legenda"));
            auto* p = new QLineEdit(textos->first);
            p->setObjectName(u"equipe-memoria-pergunta"_s);
            coluna->addWidget(p);
            coluna->addWidget(componentes::rotulo(idioma::t(u"Resposta"_s), "legenda"));
            auto* r = new QPlainTextEdit(textos->second);
            r->setObjectName(u"equipe-memoria-resposta"_s);
            // Tab moves on to the buttons and does not insert a tab character into the answer.
            r->setTabChangesFocus(true);
            const int linha = r->fontMetrics().lineSpacing();
            // Between about two and six lines of text, with 16 pixels added for the frame and
            // margins: a line spacing of 18 gives 52 to 124.
            r->setMinimumHeight(2 * linha + 16);
            r->setMaximumHeight(6 * linha + 16);
            coluna->addWidget(r);
            auto* botoes = new QHBoxLayout;
            botoes->addStretch();
            QPointer<largura::Painel> pp(&painel);
            auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
            cancelar->setObjectName(u"cancelar"_s);
            QObject::connect(cancelar, &QPushButton::clicked, cancelar, [pp] {
                if (pp) pp->fechar();
            });
            auto* salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
            salvar->setObjectName(u"equipe-memoria-salvar"_s);
            // The typed texts are copied out only on saving, before the panel closes; cancelling
            // leaves them behind.
            QObject::connect(salvar, &QPushButton::clicked, salvar, [pp, p, r, textos] {
                if (!pp) return;
                *textos = {p->text(), r->toPlainText()};
                pp->fechar(QVariant(true));
            });
            botoes->addWidget(cancelar);
            botoes->addWidget(salvar);
            coluna->addLayout(botoes);
            QTimer::singleShot(0, p, [p] { p->setFocus(); });
            return caixa;
        };
        largura::OpcoesDoPainel opcoes;
        opcoes.largura = 480;
        opcoes.altura = 420;
        auto abrindo = largura::abrirPainel(this, std::move(construir), opcoes);
        const std::optional<QVariant> sim = co_await std::move(abrindo);
        if (!sim || !eu) co_return;
        pergunta = textos->first;
        resposta = textos->second;
        Json corpo = Json::object();
        // The id is the only difference between an edit and a new entry in the request. It is
        // passed on as the JSON value it came as, without turning it into text.
        if (entrada && entrada->contains("id") && !(*entrada)["id"].is_null()) corpo["id"] = (*entrada)["id"];
        corpo["pergunta"] = json::js(pergunta);
        corpo["resposta"] = json::js(resposta);
        try {
            auto salvando = EquipeApi::pedir("POST", _base() + u"/memoria"_s, corpo);
            co_await std::move(salvando);
        } catch (const std::exception& e) {
            if (!eu) co_return;
            _avisar(equipe_page::textoDoErroDaEquipe(e));
            // The dialog returns only if the tab is still in view. If the user has moved to
            // another page, the typed text is dropped.
            if (!isVisible()) co_return;
            continue;
        }
        if (!eu) co_return;
        auto lendo = _carregar();
        co_await std::move(lendo);
        co_return;
    }
}

// Sends the deletion without asking again and reloads on success; on a failure the entry stays in
// the list and the user is told.
QCoro::Task<> AbaMemoria::_apagar(Json entrada) {
    QPointer<AbaMemoria> eu(this);
    try {
        auto apagando = EquipeApi::pedir("DELETE", u"/memoria/"_s + ZuSync::segmento(textoDe(entrada, "id")));
        co_await std::move(apagando);
    } catch (const std::exception& e) {
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
        co_return;
    }
    if (!eu) co_return;
    auto lendo = _carregar();
    co_await std::move(lendo);
}
