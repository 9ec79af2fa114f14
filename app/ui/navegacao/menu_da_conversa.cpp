/*
 * Runs the menu of one conversation row as a chain of coroutines: abrir reads the conversation,
 * shows the entries and passes the chosen one to the matching step. The work itself is done by
 * callbacks in AcoesDoMenuDaConversa, and most of them may be absent, in which case the entry is
 * dropped or the step does nothing. A Guarda taken at the start remembers the account and the row,
 * and steps check it again after a wait, because the person may have changed accounts or the
 * drawer may be gone by then. moverParaPasta and alternarNuvem take their own copy of the
 * callbacks.
 */
#include "ui/navegacao/menu_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/documentos/historico_para_saida.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace menu_da_conversa {

namespace {

// The account guard of one opening, and the row that opened it.
struct Guarda {
    // The local account when the menu was opened; empty when the host gives no contaLocal.
    QString conta;
    // Compared along with the account, so the same account under a new generation no longer
    // matches.
    qint64 geracao = 0;
    // Turns null by itself when the row is destroyed, for example by a rebuild of the list during
    // a wait.
    QPointer<QWidget> linha;
    // Borrowed, not owned: it points at the callbacks held in abrir's frame, so a Guarda must not
    // outlive that call.
    const AcoesDoMenuDaConversa* acoes = nullptr;
    // The strict check: the row still exists and is visible, and the account and its generation
    // are unchanged. A row inside a hidden drawer counts as not visible, so closing the drawer
    // ends the steps that rely on this.
    bool vale() const {
        if (!linha || !linha->isVisible()) return false;
        const QString agora = acoes->contaLocal ? acoes->contaLocal() : QString();
        const qint64 g = acoes->geracaoDaConta ? acoes->geracaoDaConta() : 0;
        return agora == conta && g == geracao;
    }
    // The looser check, for a choice the person has confirmed in a dialog: the row may be gone by
    // then, but the account must still be the same.
    bool mesmaConta() const {
        const QString agora = acoes->contaLocal ? acoes->contaLocal() : QString();
        const qint64 g = acoes->geracaoDaConta ? acoes->geracaoDaConta() : 0;
        return agora == conta && g == geracao;
    }
};

// An absent callback is recorded as an empty account or generation 0, the same defaults the checks
// use, so a host without accounts keeps matching. Take it before the first wait, or a change
// during that wait goes unnoticed.
Guarda guardaDe(QWidget* linha, const AcoesDoMenuDaConversa& acoes) {
    Guarda g;
    g.conta = acoes.contaLocal ? acoes.contaLocal() : QString();
    g.geracao = acoes.geracaoDaConta ? acoes.geracaoDaConta() : 0;
    g.linha = linha;
    g.acoes = &acoes;
    return g;
}

// Hides the notices on screen first, so the new text takes their place.
void avisar(QWidget* contexto, const QString& texto) {
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(contexto, texto);
}

// The default chooser when the host gives none. The dialog blocks until it is answered and returns
// an empty path when cancelled, which becomes std::nullopt. It is a coroutine only to have the
// same shape as escolherOndeSalvar.
QCoro::Task<std::optional<QString>> escolherPadrao(QWidget* pai, QString sugestao) {
    const QString caminho = QFileDialog::getSaveFileName(
        pai, idioma::t(u"Exportar"_qs), QDir::home().filePath(sugestao), u"Markdown (*.md)"_qs);
    if (caminho.isEmpty()) co_return std::nullopt;
    co_return caminho;
}

// Reads the history, turns it into Markdown, asks for a destination and writes the file. `guarda`
// and `acoes` are references into abrir's frame, which stays alive because abrir awaits this call.
// A cancelled dialog or a lapsed guard ends it without a notice.
QCoro::Task<> exportar(QWidget* gaveta, QString id, const Guarda& guarda,
                       const AcoesDoMenuDaConversa& acoes) {
    QPointer<QWidget> g = gaveta;
    try {
        auto lendo = historico_para_saida::lerHistoricoParaSaida(
            guarda.conta, id, acoes.lerMensagens, acoes.lerConversa, [&guarda] { return guarda.vale(); });
        const std::optional<HistoricoParaSaida> historico = co_await std::move(lendo);
        if (!historico || !guarda.vale()) co_return;
        // The text is fixed before the dialog opens, so messages that arrive while the person
        // picks a place are not in the file.
        const QString texto = historico->markdown(idioma::t(u"Você"_qs));
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> escolher = escolherPadrao;
        if (acoes.escolherOndeSalvar) escolher = acoes.escolherOndeSalvar;
        auto pedindo = escolher(g, u"lumora-conversa.md"_qs);
        const std::optional<QString> destino = co_await std::move(pedindo);
        // Checked again because the account may have changed while the dialog was open; the
        // history of one account is not written out under another.
        if (!destino || !guarda.vale()) co_return;
        co_await ArquivoAtomico::gravarTexto(*destino, texto);
    } catch (const std::exception& e) {
        // The failure is logged in each case, but the notice appears only while the drawer exists
        // and the guard holds, so it does not turn up in another account's session.
        depuracao::escrever(u"[gaveta] exportar falhou: "_qs + QString::fromUtf8(e.what()));
        if (g && guarda.vale())
            avisar(g, idioma::t(u"Não foi possível concluir esta ação. Tente de novo."_qs));
    }
}

// Reads the conversation again, so that the wording and the kind of delete follow its present
// state and not the one the menu was built from. It calls lerConversa without testing it, which
// abrir has already done.
QCoro::Task<> apagar(QWidget* gaveta, QString id, const Guarda& guarda, const AcoesDoMenuDaConversa& acoes) {
    QPointer<QWidget> g = gaveta;
    auto lendo = acoes.lerConversa(id);
    const std::optional<Conversation> conversa = co_await std::move(lendo);
    // A conversation syncs only while an account is signed in and it is linked to a server
    // copy: only then does the delete reach the account and the other devices; otherwise it
    // is deleted here.
    const bool conectada = acoes.contaConectada && acoes.contaConectada();
    // A missing remoteId and an empty one both mean there is no server copy. A conversation marked
    // to sync, with an account connected but an empty remoteId, is therefore deleted only here.
    const bool vinculada = conversa && !conversa->remoteId.value_or(QString()).isEmpty();
    const bool sincronizada = conversa && conversa->sincroniza && conectada && vinculada;
    if (!g || !guarda.vale()) co_return;
    const QString corpo =
        sincronizada
            ? idioma::t(u"Esta conversa está sincronizada. Ao apagar, ela será removida da sua conta e "
                        u"dos outros aparelhos para não voltar na próxima sincronização."_qs)
            : idioma::t(u"Isso remove as mensagens deste aparelho."_qs);
    const QString rotulo =
        sincronizada ? idioma::t(u"Apagar em todos os aparelhos"_qs) : idioma::t(u"Apagar"_qs);
    // Cancelar carries no value on purpose: the test below takes an answer that holds a value as
    // the confirmation.
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(u"Cancelar"_qs), std::nullopt, u"cancelar"_qs},
        {rotulo, QVariant(u"apagar"_qs), u"apagar"_qs, false, true},
    };
    auto perguntando =
        dialogos_da_gaveta::perguntar(g, idioma::t(u"Apagar conversa?"_qs), corpo, std::move(botoes));
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    // Uses mesmaConta and not vale, because the row may have been rebuilt or hidden while the
    // question was open, and a confirmed delete should still go through for the same account.
    if (!resposta || !guarda.mesmaConta() || !acoes.apagar) co_return;
    // Passes the value worked out before the question, so the delete matches the text the person
    // agreed to even if the connection state changed meanwhile.
    auto apagando = acoes.apagar(id, sincronizada);
    const bool apagou = co_await std::move(apagando);
    if (apagou) {
        // Runs even if the drawer or the row is gone by now, since the conversation has already
        // been deleted.
        if (acoes.descartar) acoes.descartar(id);
        co_return;
    }
    // Only the failure notice needs the drawer and the full guard. The sync error is shown when
    // there is one, and the general text otherwise.
    if (!g || !guarda.vale()) co_return;
    const QString erro = acoes.erroDeSync ? acoes.erroDeSync() : QString();
    avisar(g, erro.isEmpty() ? idioma::t(u"Não foi possível apagar a conversa."_qs) : erro);
}

// Asks for a new title and stores it only if it differs from the one shown. After the dialog only
// the account is checked, so a list rebuilt in the meantime does not lose the new name.
QCoro::Task<> renomear(QWidget* gaveta, QString id, QString titulo, const Guarda& guarda,
                       const AcoesDoMenuDaConversa& acoes) {
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Renomear conversa"_qs);
    // The name as the list shows it: an untitled conversation's in the person's language.
    const QString mostrado = idioma::tituloDaConversa(titulo);
    pedido.inicial = mostrado;
    pedido.rotuloOk = idioma::t(u"Salvar"_qs);
    auto pedindo = dialogos_da_gaveta::pedirTexto(gaveta, std::move(pedido));
    const std::optional<QString> nome = co_await std::move(pedindo);
    // Kept as it was, it stays untitled (automatic titling may still name it).
    if (!nome || *nome == mostrado || !guarda.mesmaConta() || !acoes.renomear) co_return;
    co_await acoes.renomear(id, *nome);
}

// A row of the folder panel: an icon, the label and a check when it is the current one.
QPushButton* linhaDePasta(const QString& chave, const QString& icone, const QString& rotulo, bool marcada) {
    // Returns a button without a parent; the layout it is added to adopts it. The icon and labels
    // sit in a layout inside the button, whose own text stays empty.
    const tema::Cores& c = tema::atual().cores();
    auto* b = new QPushButton;
    b->setObjectName(chave);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Needed because QPushButton works out its size from its own text and icon, not from a layout
    // placed inside it.
    b->setFixedHeight(40);
    b->setStyleSheet(u"QPushButton { border: none; border-radius: 10px; background: %1; text-align: left; }"
                     "QPushButton:hover { background: %2; }"_qs.arg(
                         tema::css(marcada ? c.foco : QColor(Qt::transparent)), tema::css(c.hover)));
    auto* linha = new QHBoxLayout(b);
    linha->setContentsMargins(12, 0, 12, 0);
    linha->setSpacing(11);
    auto* i = new QLabel;
    i->setPixmap(
        recursos::iconeDaInterface(icone, marcada ? c.primaria : c.naSuperficieVariante).pixmap(18, 18));
    linha->addWidget(i);
    // Folder names come from outside: plain text.
    QLabel* t = componentes::rotuloDeTexto(rotulo);
    t->setObjectName(u"rotulo"_qs);
    QFont f = t->font();
    f.setWeight(marcada ? QFont::DemiBold : QFont::Normal);
    t->setFont(f);
    linha->addWidget(t, 1);
    if (marcada) {
        auto* m = new QLabel;
        m->setObjectName(u"marcada"_qs);
        m->setPixmap(recursos::iconeDaInterface(u"marcado"_qs, c.primaria).pixmap(18, 18));
        linha->addWidget(m);
    }
    return b;
}

} // namespace

// An empty owner belongs to whichever account is signed in. Only `dono` is trimmed and lowered, so
// `conta` must already be in that form: " ABC " matches "abc" but not "ABC".
bool doDono(const QString& dono, const QString& conta) {
    const QString d = dono.trimmed();
    return d.isEmpty() || d.toLower() == conta;
}

// The order here is the order on screen. The last field, `valor`, is what abrir compares to pick
// the step, so a value renamed here must be renamed there too. The icon cannot serve for that:
// "instalar" stands for both sending to the cloud and exporting.
QList<EntradaDoMenu> entradas(const Conversation& conversa, bool contaConectada, const QString& email,
                              bool sincroniza) {
    QList<EntradaDoMenu> r;
    r << EntradaDoMenu{u"lateral"_qs, false, idioma::t(u"Abrir ao lado"_qs), u"lado"_qs};
    r << EntradaDoMenu{u"fixar"_qs, false, idioma::t(conversa.pinned ? u"Desafixar"_qs : u"Fixar"_qs),
                       u"pin"_qs};
    r << EntradaDoMenu{u"pasta"_qs, false, idioma::t(u"Mover para pasta..."_qs), u"pasta"_qs};
    r << EntradaDoMenu{u"editar"_qs, false, idioma::t(u"Renomear"_qs), u"rename"_qs};
    if (contaConectada && !email.isEmpty())
        r << EntradaDoMenu{u"pessoas"_qs, false, idioma::t(u"Adicionar pessoas"_qs), u"pessoas"_qs};
    // One entry for both directions: its text and icon follow `sincroniza`, while its value stays
    // "nuvem" and alternarNuvem reads the state again.
    if (contaConectada)
        r << EntradaDoMenu{sincroniza ? u"nuvem"_qs : u"instalar"_qs, false,
                           idioma::t(sincroniza ? u"Tirar da nuvem"_qs : u"Mandar para a nuvem"_qs),
                           u"nuvem"_qs};
    r << EntradaDoMenu{u"arquivar"_qs, false, idioma::t(u"Arquivar"_qs), u"arquivar"_qs};
    r << EntradaDoMenu{u"instalar"_qs, false, idioma::t(u"Exportar"_qs), u"exportar"_qs};
    r << EntradaDoMenu{u"lixeira"_qs, true, idioma::t(u"Apagar conversa"_qs), u"delete"_qs};
    return r;
}

// The leading null character keeps the marker apart from real folders: one actually called "nova"
// is still chosen as itself. It also differs from the empty string, which means no folder.
QString marcadorDeNovaPasta() {
    return QString(QChar(u'\0')) + u"nova"_qs;
}

// Takes `acoes` by value so that the callbacks live in the coroutine's frame for as long as the
// menu and the chosen step run; the guard and the private steps only refer to that copy. The row
// and the drawer may disappear during a wait, so they are held through QPointer.
QCoro::Task<> abrir(QWidget* gaveta, QWidget* linha, QPoint global, QString id, QString titulo,
                    AcoesDoMenuDaConversa acoes) {
    QPointer<QWidget> g = gaveta;
    const Guarda guarda = guardaDe(linha, acoes);
    if (!acoes.lerConversa) co_return;
    auto lendo = acoes.lerConversa(id);
    const std::optional<Conversation> conversa = co_await std::move(lendo);
    // Ends silently when the conversation no longer exists, belongs to another account, or the row
    // or drawer went away during the read.
    if (!g || !conversa || !guarda.vale() || !doDono(conversa->conta, guarda.conta)) co_return;

    const bool conectada = acoes.contaConectada && acoes.contaConectada();
    const QString email = acoes.email ? acoes.email() : QString();
    // Without the callback a conversation counts as synced, the same default alternarNuvem uses,
    // so the entry and its question agree.
    const bool sincroniza = acoes.sincroniza ? acoes.sincroniza(id) : true;
    QList<largura::ItemDoPonteiro> itens;
    for (const EntradaDoMenu& e : entradas(*conversa, conectada, email, sincroniza)) {
        // Entries whose operation this host does not offer stay out.
        if (e.valor == u"pessoas" && !acoes.compartilhar) continue;
        if (e.valor == u"lado" && !acoes.abrirAoLado) continue;
        itens << largura::ItemDoPonteiro{e.icone, e.perigo, e.rotulo, e.valor};
    }
    auto abrindo = largura::menuNoPonteiro(g, global, std::move(itens));
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    if (!escolha || !g || !guarda.vale()) co_return;
    const QString valor = escolha->toString();

    if (valor == u"pessoas") {
        // Sharing needs `listada` to be given and to answer true; without it the choice does
        // nothing.
        if (acoes.listada && acoes.listada(id) && acoes.compartilhar) acoes.compartilhar(id);
    } else if (valor == u"lado") {
        // The conversation already open in the main area is not opened a second time beside
        // itself.
        const QString aberta = acoes.conversaAberta ? acoes.conversaAberta() : QString();
        if (id != aberta && acoes.abrirAoLado) acoes.abrirAoLado(id);
    } else if (valor == u"arquivar") {
        if (acoes.arquivar) co_await acoes.arquivar(id);
    } else if (valor == u"pin") {
        if (acoes.alternarFixada) co_await acoes.alternarFixada(id);
    } else if (valor == u"pasta") {
        co_await moverParaPasta(g, id, acoes);
    } else if (valor == u"nuvem") {
        co_await alternarNuvem(g, id, acoes);
    } else if (valor == u"rename") {
        // Awaited and not left running, because `guarda` and `acoes` are passed by reference and
        // would dangle once this frame ended. The same holds for the export and the delete below.
        co_await renomear(g, id, titulo, guarda, acoes);
    } else if (valor == u"exportar") {
        co_await exportar(g, id, guarda, acoes);
    } else if (valor == u"delete") {
        co_await apagar(g, id, guarda, acoes);
    }
}

// Returns the name as typed, or nothing when the dialog is dismissed. Trimming and refusing a
// blank name are left to the caller.
QCoro::Task<std::optional<QString>> pedirNomeDePasta(QWidget* gaveta) {
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Nova pasta"_qs);
    pedido.dica = idioma::t(u"Nome da pasta"_qs);
    pedido.rotuloOk = idioma::t(u"Criar"_qs);
    co_return co_await dialogos_da_gaveta::pedirTexto(gaveta, std::move(pedido));
}

// Shows the folders in a panel that closes with a single string: empty for no folder, the marker
// for a new one, or else the folder's name. Dismissing the panel gives no value and moves nothing.
QCoro::Task<> moverParaPasta(QWidget* gaveta, QString id, AcoesDoMenuDaConversa acoes) {
    QPointer<QWidget> g = gaveta;
    const QString atual = acoes.pastaDe ? acoes.pastaDe(id) : QString();
    QStringList pastas = acoes.pastas ? acoes.pastas() : QStringList();
    // Plain QString order compares character codes, so capitals come before small letters: "Zebra"
    // is listed ahead of "abacate".
    std::sort(pastas.begin(), pastas.end());
    const QString nova = marcadorDeNovaPasta();
    // Captures copies, so the builder does not depend on when the panel calls it or on this
    // coroutine's locals.
    std::function<QWidget*(largura::Painel&)> construir = [atual, pastas, nova](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"mover-para-pasta"_qs);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
        coluna->setSpacing(2);
        auto* titulo = componentes::rotulo(idioma::t(u"Mover para pasta"_qs), "tituloDeDialogo");
        coluna->addWidget(titulo);
        coluna->addSpacing(tema::espaco::p);
        // The click handlers outlive this builder, so they hold the panel weakly and do nothing
        // once it is gone.
        QPointer<largura::Painel> p(&painel);
        const auto ligar = [p](QPushButton* b, const QString& valor) {
            QObject::connect(b, &QPushButton::clicked, b, [p, valor] {
                if (p) p->fechar(QVariant(valor));
            });
            return b;
        };
        coluna->addWidget(
            ligar(linhaDePasta(u"sem-pasta"_qs, u"cancelar"_qs, idioma::t(u"Sem pasta"_qs), atual.isEmpty()),
                  QString()));
        for (const QString& pasta : pastas)
            coluna->addWidget(
                ligar(linhaDePasta(u"pasta:"_qs + pasta, u"pasta"_qs, pasta, pasta == atual), pasta));
        coluna->addSpacing(4);
        coluna->addWidget(componentes::divisor());
        coluna->addSpacing(4);
        coluna->addWidget(
            ligar(linhaDePasta(u"nova-pasta"_qs, u"mais"_qs, idioma::t(u"Nova pasta..."_qs), false), nova));
        coluna->addStretch();
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 380;
    auto abrindo = largura::abrirPainel(g, std::move(construir), std::move(opcoes));
    const std::optional<QVariant> resposta = co_await std::move(abrindo);
    if (!resposta || !g) co_return;
    QString pasta = resposta->toString();
    if (pasta == nova) {
        auto pedindo = pedirNomeDePasta(g);
        const std::optional<QString> nome = co_await std::move(pedindo);
        // A dismissed or blank name stops the whole move, and the conversation stays in its
        // present folder.
        if (!nome || nome->trimmed().isEmpty() || !g) co_return;
        pasta = nome->trimmed();
        // The folder is created before the move, so the move finds it in place. The name is used
        // trimmed in both calls.
        if (acoes.criarPasta) co_await acoes.criarPasta(pasta);
    }
    // An empty `pasta` takes the conversation out of its folder. Choosing the current folder again
    // still makes this call.
    if (acoes.moverParaPasta) co_await acoes.moverParaPasta(id, pasta);
    // The drawer may have been destroyed during the waits above; while it exists it is asked to
    // repaint.
    if (g) g->update();
}

// Reads the sync state once and words the title, the text and the button from it, so the three
// speak of the same direction. The callback at the end gets only the id.
QCoro::Task<> alternarNuvem(QWidget* gaveta, QString id, AcoesDoMenuDaConversa acoes) {
    const bool sincroniza = acoes.sincroniza ? acoes.sincroniza(id) : true;
    const QString titulo = idioma::t(sincroniza ? u"Tirar da nuvem?"_qs : u"Mandar para a nuvem?"_qs);
    const QString corpo =
        sincroniza ? idioma::t(u"Esta conversa passa a viver só neste aparelho. O que já subiu continua na "
                               u"sua conta, mas para de ser baixado por cima daqui."_qs)
                   : idioma::t(u"Esta conversa sobe para a sua conta como uma conversa NOVA. A versão "
                               u"antiga, se existir, continua lá separada — juntar as duas exigiria "
                               u"escolher qual mensagem vale."_qs);
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(u"Cancelar"_qs), QVariant(false), u"cancelar"_qs},
        {idioma::t(sincroniza ? u"Tirar"_qs : u"Mandar"_qs), QVariant(true), u"confirmar"_qs, true},
    };
    auto perguntando = dialogos_da_gaveta::perguntar(gaveta, titulo, corpo, std::move(botoes));
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    // Cancelar answers false here, while a dismissed dialog gives no value, so both have to be
    // tested before the switch is made.
    if (!resposta || !resposta->toBool() || !acoes.alternarSincronia) co_return;
    co_await acoes.alternarSincronia(id);
}

} // namespace menu_da_conversa
