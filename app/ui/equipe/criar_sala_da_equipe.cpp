// Creating a room in a team: the member drop-down of a direct conversation, the group dialog
// and the one-field dialog of a channel or a team AI conversation; then the request, the
// inbox restart and the new room opened.

#include "ui/equipe/equipe_page.h"

#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_estado.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace equipe_page {

namespace {

// False for a widget that was destroyed (the pointer has cleared itself) as well as for a hidden
// one. It is asked again after a wait, because the person may have left the screen meanwhile.
bool naTela(const QPointer<QWidget>& w) {
    return w && w->isVisible();
}

// One row of the direct-conversation list: an avatar and a name; a click chooses `valor`.
QPushButton* linhaDePessoa(FotoDaPessoa::Dados foto, const QString& nome, const QString& valor,
                           QPointer<largura::Dropdown> painel) {
    // Built without a parent: the layout the row is added to gives it one, and with it an owner.
    auto* linha = new QPushButton;
    linha->setObjectName(u"equipe-direta-"_s + valor);
    linha->setFlat(true);
    linha->setCursor(Qt::PointingHandCursor);
    linha->setMinimumHeight(44);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    // Set before the avatar is built, since its constructor fixes the widget's size from this
    // value.
    foto.tamanho = 32;
    auto* avatar = new FotoDaPessoa(std::move(foto));
    // The avatar and the label lie over the button; letting the mouse through makes the whole row
    // clickable.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(avatar);
    QLabel* rotulo = componentes::rotulo(nome);
    rotulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(rotulo, 1);
    // `valor` becomes the drop-down's result, which corpoDaDireta is waiting for. The guarded
    // pointer turns a click after the panel is gone into nothing.
    QObject::connect(linha, &QPushButton::clicked, linha, [painel, valor] {
        if (painel) painel->fechar(QVariant(valor));
    });
    return linha;
}

// Turns the picked row into the request body: the AI row gives {"tipo": "direta", "com": "ia"}, a
// member's row puts the user_id in "com". The fixed value "ia" shares that field with the ids.
QCoro::Task<std::optional<Json>> corpoDaDireta(QPointer<QWidget> tela, QPointer<QWidget> ancora,
                                               QList<Json> membros) {
    // The members are copied into the builder, so it does not depend on this function's own list.
    std::function<QWidget*(largura::Dropdown&)> construir = [membros](largura::Dropdown& d) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-direta"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
        coluna->setSpacing(0);
        QPointer<largura::Dropdown> painel(&d);
        FotoDaPessoa::Dados ia;
        // With no id and no photo, this avatar is drawn as an icon and takes its colour from the
        // name.
        ia.nome = idioma::t(u"IA da equipe"_s);
        ia.icone = recursos::iconeDaInterface(u"brilhos"_s, tema::atual().cores().primaria);
        coluna->addWidget(linhaDePessoa(ia, idioma::t(u"IA da equipe"_s), u"ia"_s, painel));
        for (const Json& m : membros) {
            const QString nome = gestao_equipe::textoDe(m, "nome");
            FotoDaPessoa::Dados foto;
            // The initial on the name's own colour: no photo is fetched for a list this short-lived.
            foto.nome = nome;
            // One id, two uses: it picks the avatar's colour ahead of the name, and it is the
            // value the row returns.
            foto.id = gestao_equipe::textoDe(m, "user_id");
            coluna->addWidget(linhaDePessoa(foto, nome, foto.id, painel));
        }
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setWidget(caixa);
        return rolagem;
    };
    auto abrindo = largura::abrirDropdown(ancora, std::move(construir), 320, 420);
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    // Closing without a choice and losing the screen end the same way: no body, so
    // criarConversaDaEquipe sends nothing.
    if (!escolha || !naTela(tela)) co_return std::nullopt;
    co_return Json{{"tipo", "direta"}, {"com", json::js(escolha->toString())}};
}

// The panel itself only answers "create" or not. The name and the ticks are written to `escolha`
// as the person types and clicks, and are read from there once the panel has closed.
QCoro::Task<std::optional<Json>> corpoDoGrupo(QPointer<QWidget> tela, QList<Json> membros, QString eu) {
    struct Escolha {
        QString nome;
        std::vector<QString> marcados; // in the order they were ticked
    };
    // Shared by this coroutine and the widgets' handlers, so the answers are still there after the
    // panel's widgets are gone.
    auto escolha = std::make_shared<Escolha>();
    std::function<QWidget*(largura::Painel&)> construir = [membros, eu, escolha](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-novo-grupo"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Novo grupo"_s), "tituloDeDialogo"));
        auto* nome = new QLineEdit;
        nome->setObjectName(u"equipe-grupo-nome"_s);
        nome->setPlaceholderText(idioma::t(u"Nome do grupo"_s));
        QObject::connect(nome, &QLineEdit::textChanged, nome,
                         [escolha](const QString& t) { escolha->nome = t; });
        coluna->addWidget(nome);
        auto* lista = new QWidget;
        auto* linhas = new QVBoxLayout(lista);
        linhas->setContentsMargins(0, 0, 0, 0);
        linhas->setSpacing(tema::espaco::xs);
        for (const Json& m : membros) {
            const QString id = gestao_equipe::textoDe(m, "user_id");
            // The signed-in account gets no row, so its id can never reach `marcados`.
            if (id == eu) continue;
            auto* linha = new QWidget;
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(tema::espaco::m);
            auto* marca = new QCheckBox;
            marca->setObjectName(u"equipe-grupo-membro-"_s + id);
            h->addWidget(marca);
            h->addWidget(new FotoDaPessoa(
                {gestao_equipe::textoDe(m, "nome"), gestao_equipe::textoDe(m, "foto"), id, {}, 32}));
            h->addWidget(componentes::rotulo(gestao_equipe::textoDe(m, "nome")), 1);
            QObject::connect(marca, &QCheckBox::toggled, marca, [escolha, id](bool sim) {
                // Erasing first keeps an id in the list at most once. Ticking A and B, then
                // unticking and ticking A again, gives B, A.
                std::erase(escolha->marcados, id);
                if (sim) escolha->marcados.push_back(id);
            });
            linhas->addWidget(linha);
        }
        linhas->addStretch();
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setWidget(lista);
        // 44 pixels a member plus 8, up to 240: three members ask for 140, six would ask for 272
        // and get 240. Longer lists scroll.
        rolagem->setMinimumHeight(std::min<int>(240, 44 * int(membros.size()) + 8));
        coluna->addWidget(rolagem, 1);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch();
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        auto* criar = componentes::botao(idioma::t(u"Criar"_s), "preenchido");
        criar->setObjectName(u"criar"_s);
        QObject::connect(criar, &QPushButton::clicked, criar, [p] {
            if (p) p->fechar(QVariant(true));
        });
        botoes->addWidget(cancelar);
        botoes->addWidget(criar);
        coluna->addLayout(botoes);
        // Focus waits for the next turn of the event loop, because the field is not yet inside a
        // shown panel while the builder runs. With `nome` as the timer's context, nothing fires if
        // the field is destroyed first.
        QTimer::singleShot(0, nome, [nome] { nome->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 380;
    opcoes.altura = 520;
    auto abrindo = largura::abrirPainel(tela, std::move(construir), opcoes);
    const std::optional<QVariant> r = co_await std::move(abrindo);
    const QString nome = escolha->nome.trimmed();
    // No value or one that is not true means giving up. Pressing "Criar" with a blank name or
    // nobody ticked also ends here: the dialog closes and no group is requested.
    if (!r || !r->toBool() || nome.isEmpty() || escolha->marcados.empty() || !naTela(tela))
        co_return std::nullopt;
    // Ids go out in ticking order, as in {"tipo": "grupo", "nome": "Obras", "membros": ["b",
    // "a"]}.
    Json ids = Json::array();
    for (const QString& id : escolha->marcados)
        ids.push_back(json::js(id));
    co_return Json{{"tipo", "grupo"}, {"nome", json::js(nome)}, {"membros", ids}};
}

// Any `tipo` other than "canal" is treated as an AI conversation, so the caller must have dealt
// with "direta" and "grupo" before.
QCoro::Task<std::optional<Json>> corpoDoCanalOuIa(QPointer<QWidget> tela, QString tipo) {
    const bool canal = tipo == u"canal";
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(canal ? u"Novo canal"_s : u"Nova conversa de IA"_s);
    pedido.dica = idioma::t(canal ? u"Nome do canal"_s : u"Assunto da conversa"_s);
    pedido.rotuloOk = idioma::t(u"Criar"_s);
    auto pedindo = dialogos_da_gaveta::pedirTexto(tela, std::move(pedido));
    const std::optional<QString> texto = co_await std::move(pedindo);
    if (!texto || texto->trimmed().isEmpty() || !naTela(tela)) co_return std::nullopt;
    // The two kinds name their text differently: a channel sends it as "nome", an AI conversation
    // as "titulo".
    if (canal) co_return Json{{"tipo", "canal"}, {"nome", json::js(texto->trimmed())}};
    co_return Json{{"tipo", "ia"}, {"titulo", json::js(texto->trimmed())}};
}

} // namespace

// A failed request is not caught here; the exception reaches whoever awaits the task. The id is
// taken by value because the coroutine may outlive the caller's string.
QCoro::Task<QList<Json>> membrosDaEquipe(QString equipeId) {
    auto lendo = EquipeApi::pedir("GET", u"/"_s + ZuSync::segmento(equipeId));
    const Json r = co_await std::move(lendo);
    co_return gestao_equipe::objetosDe(r, "membros");
}

QCoro::Task<> criarConversaDaEquipe(QWidget* contexto, ResumoEquipe equipe, QString tipo, QWidget* ancora,
                                    CaixaDaEquipe& caixa) {
    QPointer<QWidget> tela(contexto);
    // Without an anchor, the drop-down opens from the screen itself.
    QPointer<QWidget> onde(ancora ? ancora : contexto);
    // Used after several waits and, unlike the two widgets, not guarded: the inbox must outlive
    // the whole task.
    CaixaDaEquipe* c = &caixa;
    try {
        std::optional<Json> corpo;
        if (tipo == u"direta" || tipo == u"grupo") {
            // The signed-in account, noted before the first wait.
            const QString eu = EquipeApi::contexto().capturar().idDaConta;
            auto lendo = membrosDaEquipe(equipe.id);
            QList<Json> membros = co_await std::move(lendo);
            // The anchor matters only to "direta", whose drop-down hangs from it; a group's panel
            // needs just the screen.
            if (!naTela(tela) || (tipo == u"direta" && !naTela(onde))) co_return;
            if (tipo == u"direta") {
                auto escolhendo = corpoDaDireta(tela, onde, std::move(membros));
                corpo = co_await std::move(escolhendo);
            } else {
                auto escolhendo = corpoDoGrupo(tela, std::move(membros), eu);
                corpo = co_await std::move(escolhendo);
            }
        } else {
            // A channel or an AI conversation picks nobody, so the member list is not read for it.
            auto escolhendo = corpoDoCanalOuIa(tela, tipo);
            corpo = co_await std::move(escolhendo);
        }
        if (!corpo) co_return;
        auto criando = EquipeApi::pedir("POST", u"/"_s + ZuSync::segmento(equipe.id) + u"/salas"_s, *corpo);
        const Json r = co_await std::move(criando);
        // The new room is listed at once.
        c->_reiniciar();
        // The room already exists on the server by now, so the inbox is restarted even when the
        // screen has gone; only the opening is skipped.
        if (!naTela(tela)) co_return;
        const QString salaId = gestao_equipe::textoDe(r, "id");
        auto abrindo = abrirSalaDaEquipe(tela, salaId, equipe.id, *c);
        co_await std::move(abrindo);
    } catch (const std::exception& e) {
        // Failures of the member read, the creation and the opening all land here, and stay silent
        // once the screen is no longer shown.
        if (naTela(tela)) avisarEquipe(tela, textoDoErroDaEquipe(e));
    }
}

} // namespace equipe_page
