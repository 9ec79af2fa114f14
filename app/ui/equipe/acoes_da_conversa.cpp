/*
 * Turns the state of one room into menu sections and turns the chosen entry's value back into an
 * action on that room. The menu hands its string value to the action runner, which asks for
 * confirmation or input where needed and then sends a request through the shared helper or the
 * stop-sharing routine. Both paths take a guard at the start, holding the screen and the captured
 * account, and test it again after waits, since either can be gone by then. A successful request
 * restarts the inbox before any callback runs, and the callbacks that leave the room come last.
 */
#include "ui/equipe/acoes_da_conversa.h"

#include "core/base/depuracao.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_estado.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/equipe/compartilhar.h"
#include "ui/equipe/equipe_page.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace acoes_da_conversa {

namespace {

// The screen an action runs from and the account context it started under.
struct Guarda {
    // Becomes null when the widget is destroyed during a wait, so a late notice finds no screen
    // instead of a dangling pointer.
    QPointer<QWidget> tela;
    // Captured when the guard is built, so a guard must be created before the first wait; one made
    // later would accept the account that came after a switch.
    ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    // An empty id never counts as the same account, so an action started while signed out sends
    // nothing even if the context has not changed since.
    bool mesmaConta() const { return !conta.idDaConta.isEmpty() && EquipeApi::contexto().atual(conta); }
    bool mostrada() const { return tela && tela->isVisible(); }
};

// Takes the Portuguese label and translates it here, so callers pass it untranslated. The value
// doubles as the suffix of the widget key: "fixar" gives "conversa-menu-fixar".
ItemDoMenu item(const QString& rotulo, const char* valor, const char* icone, bool perigo = false) {
    ItemDoMenu i;
    i.rotulo = idioma::t(rotulo);
    i.valor = QString::fromLatin1(valor);
    i.icone = QString::fromLatin1(icone);
    i.perigo = perigo;
    i.chave = u"conversa-menu-"_s + QString::fromLatin1(valor);
    return i;
}

// An unset provider counts as having no teams, so callers need no check of their own.
QList<ResumoEquipe> equipesDe(const ServicosDasAcoes& s) {
    return s.equipes ? s.equipes() : QList<ResumoEquipe>{};
}

// One request of an action: sent only while the account is the one the action began with;
// on success the inbox restarts, `aoMudar` runs and `aviso` shows. None when it failed or the
// account changed (silently then). A room id the server would never hand out is not sent.
QCoro::Task<std::optional<Json>> fazer(const Guarda& g, const ServicosDasAcoes& s, QByteArray metodo,
                                       QString caminho, std::optional<Json> corpo, QString aviso,
                                       std::function<void()> aoMudar) {
    // The guard and services are held by reference across the wait, so the caller must keep both
    // alive until this task ends; the action runner does so by awaiting it from its own frame.
    if (!g.mesmaConta()) co_return std::nullopt;
    std::exception_ptr falha;
    Json resposta;
    try {
        auto pedindo = EquipeApi::pedir(std::move(metodo), std::move(caminho), std::move(corpo));
        resposta = co_await std::move(pedindo);
    } catch (...) {
        // The failure is kept rather than reported at once, because the account has to be compared
        // first: an error that arrives after a switch must not show a notice to the next account.
        falha = std::current_exception();
    }
    if (!g.mesmaConta()) co_return std::nullopt;
    if (falha) {
        depuracao::escrever(u"[equipe] ação da conversa: "_s + depuracao::textoDoErro(falha));
        if (g.mostrada()) equipe_page::avisarEquipe(g.tela, equipe_page::textoDoErroDaEquipe(falha));
        co_return std::nullopt;
    }
    // Neither the restart nor `aoMudar` depends on the screen still being shown: the change has
    // happened on the server, so the lists must follow even if the person closed it. Only the
    // notice needs the screen.
    s.caixa._reiniciar();
    if (aoMudar) aoMudar();
    if (!aviso.isEmpty() && g.mostrada()) equipe_page::avisarEquipe(g.tela, aviso);
    // Success is an engaged optional whatever the body holds, so callers test the optional itself
    // and not the JSON inside it.
    co_return resposta;
}

// The leave button's "Sair" is leaving this conversation; the general table's "Sair" is
// signing out of the account, so the button has its own forms.
QString rotuloDeSairDaConversa() {
    const QString& codigo = Idioma::codigo();
    if (codigo == u"en") return u"Leave"_s;
    if (codigo == u"es") return u"Salir"_s;
    if (codigo == u"ja") return u"退出する"_s;
    // Any language code other than the three above falls back to the Portuguese word.
    return u"Sair"_s;
}

// The id is joined into the path as it is, which is why callers check `idValido()` before any
// request. With id "abc", `/prefs` gives "/sala/abc/prefs", and no suffix gives the room itself,
// used to rename and delete.
QString caminhoDa(const ConversaGerenciavel& c, const QString& resto = {}) {
    return u"/sala/"_s + c.id() + resto;
}

// The notice of a room whose id is malformed: nothing is sent for it.
void avisarIdInvalido(const Guarda& g) {
    // The exception is never thrown; it is built only to pass through the same mapping that words
    // real request failures.
    if (g.mostrada())
        equipe_page::avisarEquipe(g.tela, equipe_page::textoDoErroDaEquipe(std::runtime_error("id da sala")));
}

} // namespace

// Builds entries from the room's state without sending anything. Toggles keep one value and change
// only label and icon, so the runner reads the current state again to decide the direction. The
// second section is returned even when it has no entries.
QList<SecaoDoMenu> secoesDoMenu(const ConversaGerenciavel& c, const ServicosDasAcoes& servicos,
                                const QList<ItemDoMenu>& extras) {
    const QString tipo = c.tipo();
    const bool direta = tipo == u"direta";
    const bool canal = tipo == u"canal";
    SecaoDoMenu primeira;
    primeira.itens << item(direta ? u"Dados do contato"_s : u"Dados da conversa"_s, "dados", "info");
    if (c.temPessoas() && servicos.abrirPessoas)
        primeira.itens << item(u"Pessoas da conversa"_s, "pessoas", "grupo");
    // A direct conversation has no rename entry, even for someone who can manage it.
    if (c.podeGerenciar() && !direta) primeira.itens << item(u"Renomear"_s, "renomear", "editar");
    primeira.itens << item(c.fixada() ? u"Desafixar"_s : u"Fixar"_s, "fixar", "fixar");
    // Label and icon show what choosing the entry will do, not the present state: a muted room
    // offers the active bell.
    primeira.itens << item(c.silenciada() ? u"Reativar notificações"_s : u"Silenciar notificações"_s,
                           "silenciar", c.silenciada() ? "sinoAtivo" : "sinoRiscado");
    primeira.itens << item(c.arquivada() ? u"Desarquivar"_s : u"Arquivar"_s, "arquivar",
                           c.arquivada() ? "desarquivar" : "arquivar");
    SecaoDoMenu segunda;
    // Separate from the "arquivar" entry above, which changes the person's own preferences; this
    // one takes the channel off everybody's list.
    if (canal && c.souAdminDaEquipe())
        segunda.itens << item(c.canalArquivado() ? u"Desarquivar o canal para a equipe"_s
                                                 : u"Arquivar o canal para a equipe"_s,
                              "arquivar-canal", "caixaArquivo");
    if (c.podePararCompartilhar()) segunda.itens << item(u"Parar de compartilhar"_s, "parar", "pessoas");
    if (c.podeTirarDaEquipe()) segunda.itens << item(u"Remover da equipe"_s, "tirar", "grupos");
    // The picker is tested first, so the teams are not even asked for when there is no way to
    // choose one.
    if (servicos.escolherEquipeEPessoas && c.podeLevarParaEquipe(equipesDe(servicos)))
        segunda.itens << item(u"Levar para a equipe"_s, "levar", "grupos");
    if (c.podeSair()) segunda.itens << item(u"Sair da conversa"_s, "sair", "sair", true);
    // Offered for direct and group rooms only; a channel has no "limpar" entry.
    if (direta || tipo == u"grupo") segunda.itens << item(u"Excluir para mim"_s, "limpar", "lixeira", true);
    if (c.podeExcluir())
        segunda.itens << item(canal ? u"Excluir canal"_s : u"Excluir conversa"_s, "excluir", "lixeira", true);
    QList<SecaoDoMenu> r{primeira, segunda};
    if (!extras.isEmpty()) {
        SecaoDoMenu terceira;
        for (ItemDoMenu i : extras) {
            // The prefix keeps a caller's value from colliding with a built-in one: an extra
            // "fixar" becomes "extra:fixar" and cannot pin the room. The loop works on copies, so
            // the caller's list stays unchanged.
            i.valor = QVariant(u"extra:"_s + i.valor.toString());
            terceira.itens << i;
        }
        r << terceira;
    }
    return r;
}

// Translates only "Cancelar"; the other texts must arrive already translated. `perigo` sets one of
// the confirm button's two style flags and clears the other.
QCoro::Task<bool> confirmarNaEquipe(QWidget* contexto, QString confirmar, QString mensagem, QString titulo,
                                    bool perigo) {
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(u"Cancelar"_s), QVariant(false), u"equipe-cancelar"_s, false, false},
        {confirmar, QVariant(true), u"equipe-confirmar"_s, !perigo, perigo}};
    auto perguntando =
        dialogos_da_gaveta::perguntar(contexto, std::move(titulo), std::move(mensagem), std::move(botoes));
    const std::optional<QVariant> r = co_await std::move(perguntando);
    // Dismissing the dialog gives no value and counts as a refusal, the same as "Cancelar".
    co_return r && r->toBool();
}

// Does not trim or check the length, so a caller with rules for the text applies them to the
// result, as renaming does.
QCoro::Task<std::optional<QString>> pedirTexto(QWidget* contexto, QString titulo, QString rotulo,
                                               QString inicial) {
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = std::move(titulo);
    pedido.rotulo = std::move(rotulo);
    pedido.inicial = std::move(inicial);
    pedido.rotuloOk = idioma::t(u"Salvar"_s);
    pedido.chaveDoCampo = u"equipe-campo-texto"_s;
    pedido.chaveDoOk = u"equipe-salvar-texto"_s;
    co_return co_await dialogos_da_gaveta::pedirTexto(contexto, std::move(pedido));
}

// The hours are both the answer and the end of the button's key: one week is 7 × 24 = 168, giving
// "equipe-silenciar-168", and "Sempre" is -1, giving "equipe-silenciar--1".
QCoro::Task<std::optional<int>> escolherTempoDeSilencio(QWidget* contexto) {
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes;
    for (const auto& [rotulo, horas] :
         {std::pair{u"8 horas"_s, 8}, std::pair{u"1 semana"_s, 168}, std::pair{u"Sempre"_s, -1}})
        botoes << dialogos_da_gaveta::BotaoDoDialogo{idioma::t(rotulo), QVariant(horas),
                                                     u"equipe-silenciar-"_s + QString::number(horas)};
    auto perguntando = dialogos_da_gaveta::perguntar(contexto, idioma::t(u"Silenciar notificações"_s), {},
                                                     std::move(botoes));
    const std::optional<QVariant> r = co_await std::move(perguntando);
    // Dismissal must stay distinct from a number, because the caller sends 0 to turn notifications
    // back on.
    if (!r) co_return std::nullopt;
    co_return r->toInt();
}

QCoro::Task<std::optional<EquipeEPessoas>> escolherEquipeEPessoas(QWidget* contexto, EquipeEstado& estado) {
    auto escolhendo = compartilhar::escolherComQuem(contexto, estado, false, true);
    const std::optional<compartilhar::DestinoDoCompartilhar> destino = co_await std::move(escolhendo);
    // Giving up, a destination without a team and an empty team id all end as none, so a returned
    // value always carries a non-empty team id.
    if (!destino || !destino->equipeId || destino->equipeId->isEmpty()) co_return std::nullopt;
    co_return EquipeEPessoas{*destino->equipeId, destino->equipeNome, destino->membros};
}

// Works in two stages: the server ends the access, then the shared-chat service settles the local
// history from that answer. False therefore covers refusal and failure, but also access that ended
// while the history is still pending.
QCoro::Task<bool> pararCompartilhamento(QWidget* contexto, Json sala, ServicosDasAcoes servicos) {
    const ConversaGerenciavel c{sala};
    if (!c.podePararCompartilhar()) co_return false;
    const Guarda g{contexto};
    if (g.conta.idDaConta.isEmpty()) co_return false;
    if (!c.idValido()) {
        avisarIdInvalido(g);
        co_return false;
    }
    auto confirmando = confirmarNaEquipe(
        contexto, idioma::t(u"Parar de compartilhar"_s),
        idioma::t(
            u"O histórico continua com o dono. As outras pessoas e os convites antigos perdem o acesso."_s),
        idioma::t(u"Parar de compartilhar?"_s));
    const bool sim = co_await std::move(confirmando);
    // The dialog may stay open for long, so screen and account are both checked before anything is
    // sent.
    if (!sim || !g.mostrada() || !g.mesmaConta()) co_return false;
    std::exception_ptr falha;
    Json resposta;
    try {
        auto pedindo = EquipeApi::pedir("POST", caminhoDa(c, u"/tirar"_s));
        resposta = co_await std::move(pedindo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!g.mesmaConta()) co_return false;
    if (falha) {
        if (g.mostrada()) equipe_page::avisarEquipe(g.tela, equipe_page::textoDoErroDaEquipe(falha));
        co_return false;
    }
    bool final = false;
    // A failure here is only logged and leaves `final` false: the server has already ended the
    // access, so it must not be reported as a failed request. The inbox restarts either way and
    // the notice tells the two outcomes apart.
    try {
        auto confirmandoFim = servicos.compartilhado.confirmarFimDoCompartilhamento(c.id(), resposta);
        final = co_await std::move(confirmandoFim);
    } catch (...) {
        depuracao::escrever(u"[equipe] parar de compartilhar: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (!g.mesmaConta()) co_return false;
    servicos.caixa._reiniciar();
    if (g.mostrada())
        equipe_page::avisarEquipe(
            g.tela, final ? idioma::t(u"Compartilhamento encerrado."_s)
                          : idioma::t(u"O acesso foi encerrado. O histórico está sendo atualizado; "
                                      u"tentaremos novamente."_s));
    co_return final;
}

// Filters the name, then the room id, then branches. Each branch asks its question first and sends
// after, so giving up leaves the room untouched.
QCoro::Task<> executarAcaoDaConversa(QWidget* contexto, QString acao, Json sala, ServicosDasAcoes servicos,
                                     std::function<void()> aoAbrirDados, std::function<void()> aoMudar,
                                     std::function<void()> aoSair) {
    const ConversaGerenciavel c{sala};
    const Guarda g{contexto};
    // Comes before the id check because it only calls back and needs no request.
    if (acao == u"dados") {
        if (aoAbrirDados) aoAbrirDados();
        co_return;
    }
    // Handled apart from the list below because the routine makes its own permission and id
    // checks.
    if (acao == u"parar") {
        co_await pararCompartilhamento(contexto, std::move(sala), servicos);
        co_return;
    }
    // A new action needs its name here as well as a branch below; without it the call ends
    // silently. The list is tested before the id so that an unknown name shows no notice.
    static const QStringList conhecidas{u"pessoas"_s,  u"renomear"_s,       u"fixar"_s,  u"silenciar"_s,
                                        u"arquivar"_s, u"arquivar-canal"_s, u"tirar"_s,  u"levar"_s,
                                        u"sair"_s,     u"limpar"_s,         u"excluir"_s};
    if (!conhecidas.contains(acao)) co_return;
    if (!c.idValido()) {
        avisarIdInvalido(g);
        co_return;
    }
    // Captures by reference, so it may be used only while this coroutine's frame lives; the
    // branches await its task before they return. It serves the person's own settings: pin, mute,
    // archive and clear.
    const auto prefs = [&](Json corpo, QString aviso = {}) {
        return fazer(g, servicos, "POST", caminhoDa(c, u"/prefs"_s), std::move(corpo), std::move(aviso),
                     aoMudar);
    };

    if (acao == u"pessoas") {
        if (!servicos.abrirPessoas) co_return;
        co_await servicos.abrirPessoas(contexto, sala);
        if (!g.mesmaConta()) co_return;
        // The people screen does not report whether anything changed, so the inbox restarts and
        // `aoMudar` runs each time it closes.
        servicos.caixa._reiniciar();
        if (aoMudar) aoMudar();
    } else if (acao == u"renomear") {
        auto pedindo =
            pedirTexto(contexto, idioma::t(u"Renomear conversa"_s), idioma::t(u"Nome"_s), c.nome());
        const std::optional<QString> nome = co_await std::move(pedindo);
        // The limit applies after trimming: " A " leaves one character and sends nothing, while
        // "Zé" has two and is sent trimmed.
        if (!nome || nome->trimmed().size() < 2) co_return;
        co_await fazer(g, servicos, "PATCH", caminhoDa(c), Json{{"nome", json::js(nome->trimmed())}}, {},
                       aoMudar);
    } else if (acao == u"fixar") {
        // Sends the opposite of the state in the room data given at the start: a pinned room sends
        // false.
        co_await prefs(Json{{"fixada", !c.fixada()}});
    } else if (acao == u"silenciar") {
        // Zero turns notifications back on, so a muted room skips the question; otherwise 8, 168
        // or -1 replaces it.
        int horas = 0;
        if (!c.silenciada()) {
            auto escolhendo = escolherTempoDeSilencio(contexto);
            const std::optional<int> escolha = co_await std::move(escolhendo);
            if (!escolha) co_return;
            horas = *escolha;
        }
        co_await prefs(Json{{"silenciar_horas", horas}});
    } else if (acao == u"arquivar") {
        // Kept so that the value sent and the notice agree: an archived room sends false and
        // announces "Conversa desarquivada."
        const bool estava = c.arquivada();
        co_await prefs(Json{{"arquivada", !estava}},
                       estava ? idioma::t(u"Conversa desarquivada."_s)
                              : idioma::t(u"Conversa arquivada. Ela fica em Arquivadas."_s));
    } else if (acao == u"arquivar-canal") {
        const bool arquivar = !c.canalArquivado();
        // Only archiving asks, since it stops everybody from writing; bringing the channel back
        // goes straight to the request.
        if (arquivar) {
            auto confirmando = confirmarNaEquipe(
                contexto, idioma::t(u"Arquivar"_s),
                idioma::t(u"O canal sai da lista de todos e fica em Arquivadas. Ninguém manda mensagem nele "
                          u"até um admin desarquivar. Nada é apagado."_s),
                idioma::t(u"Arquivar o canal?"_s));
            if (!co_await std::move(confirmando)) co_return;
        }
        co_await fazer(g, servicos, "POST", caminhoDa(c, u"/arquivar"_s), Json{{"arquivar", arquivar}}, {},
                       aoMudar);
    } else if (acao == u"tirar") {
        const Json* nomeDoDono = json::campo(c.sala, "dono_conversa_nome");
        QString dono = nomeDoDono ? json::formaDeTexto(*nomeDoDono) : QString();
        // A missing or empty owner name still has to complete the sentence, so a general wording
        // takes its place.
        if (dono.isEmpty()) dono = idioma::t(u"quem a criou"_s);
        const QString mensagem =
            idioma::t(u"A conversa volta a ser só de"_s) + u' ' + dono + u", "_s +
            idioma::t(u"com o histórico inteiro. Ela some da equipe para os outros na hora."_s);
        auto confirmando = confirmarNaEquipe(contexto, idioma::t(u"Tirar da equipe"_s), mensagem,
                                             idioma::t(u"Tirar da equipe?"_s));
        if (!co_await std::move(confirmando)) co_return;
        // The permission is tested here too because this function can be called by name, without
        // the menu that hides the entry.
        if (!g.mostrada() || !c.podeTirarDaEquipe()) co_return;
        auto tirando = fazer(g, servicos, "POST", caminhoDa(c, u"/tirar"_s), std::nullopt, {}, aoMudar);
        const std::optional<Json> resposta = co_await std::move(tirando);
        // The request helper has already restarted the inbox and run `aoMudar` by now; what
        // remains is settling the local history with the server's answer.
        if (!resposta || !g.mesmaConta()) co_return;
        bool final = false;
        try {
            auto confirmandoFim = servicos.compartilhado.confirmarFimDoCompartilhamento(c.id(), *resposta);
            final = co_await std::move(confirmandoFim);
        } catch (...) {
            depuracao::escrever(u"[equipe] tirar da equipe: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
        if (!g.mostrada() || !g.mesmaConta()) co_return;
        equipe_page::avisarEquipe(
            g.tela, final ? idioma::t(u"A conversa saiu da equipe."_s)
                          : idioma::t(u"O acesso foi encerrado. O histórico está sendo atualizado; "
                                      u"tentaremos novamente."_s));
        // The owner keeps the conversation after it leaves the team, so only the others are sent
        // out of the room.
        if (!c.souDonoDaConversa() && aoSair) aoSair();
    } else if (acao == u"levar") {
        if (!g.mostrada() || !servicos.escolherEquipeEPessoas) co_return;
        auto escolhendo = servicos.escolherEquipeEPessoas(contexto);
        const std::optional<EquipeEPessoas> destino = co_await std::move(escolhendo);
        if (!destino || destino->equipeId.isEmpty()) co_return;
        // Created as an array so that choosing nobody in particular is sent as an empty list,
        // which stands for the whole team.
        Json membros = Json::array();
        for (const QString& m : destino->membros)
            membros.push_back(json::js(m));
        co_await fazer(g, servicos, "POST", caminhoDa(c, u"/levar"_s),
                       Json{{"equipe_id", json::js(destino->equipeId)}, {"membros", membros}},
                       idioma::t(u"Conversa levada para"_s) + u' ' + destino->equipeNome + u'.', aoMudar);
    } else if (acao == u"sair") {
        auto confirmando = confirmarNaEquipe(
            contexto, rotuloDeSairDaConversa(),
            idioma::t(u"Você deixa de ver esta conversa. O que já foi escrito continua para quem ficou."_s),
            idioma::t(u"Sair da conversa?"_s), true);
        if (!co_await std::move(confirmando)) co_return;
        auto saindo = fazer(g, servicos, "POST", caminhoDa(c, u"/sair"_s), std::nullopt, {}, aoMudar);
        // `aoSair` runs only if the request succeeded; after a failure the person is still in the
        // room and the screen stays on it.
        if ((co_await std::move(saindo)) && aoSair) aoSair();
    } else if (acao == u"limpar") {
        auto confirmando = confirmarNaEquipe(
            contexto, idioma::t(u"Excluir para mim"_s),
            idioma::t(u"A conversa e as mensagens somem só para você. Para os outros nada muda. Se chegar "
                      u"mensagem nova, ela volta para a sua lista."_s),
            idioma::t(u"Excluir para mim?"_s), true);
        if (!co_await std::move(confirmando)) co_return;
        // Sent as a personal preference and not as a deletion, which is why the other people's
        // copy does not change.
        auto limpando = prefs(Json{{"limpar", true}});
        if ((co_await std::move(limpando)) && aoSair) aoSair();
    } else if (acao == u"excluir") {
        auto confirmando = confirmarNaEquipe(
            contexto, idioma::t(u"Excluir"_s),
            idioma::t(
                u"Mensagens, anexos e a fila desta conversa são apagados de vez, para todas as pessoas. "
                u"Não dá para desfazer."_s),
            c.tipo() == u"canal" ? idioma::t(u"Excluir o canal para todos?"_s)
                                 : idioma::t(u"Excluir a conversa para todos?"_s),
            true);
        if (!co_await std::move(confirmando)) co_return;
        auto excluindo = fazer(g, servicos, "DELETE", caminhoDa(c), std::nullopt,
                               idioma::t(u"Conversa excluída."_s), aoMudar);
        // The request helper shows its notice before returning, so it appears while the screen is
        // still up and `aoSair` comes afterwards.
        if ((co_await std::move(excluindo)) && aoSair) aoSair();
    }
}

QCoro::Task<> mostrarMenuDaConversa(QWidget* contexto, QPoint global, Json sala, ServicosDasAcoes servicos,
                                    std::function<void()> aoAbrirDados, std::function<void()> aoMudar,
                                    std::function<void()> aoSair, QList<ItemDoMenu> extras,
                                    std::function<void(QString)> aoExtra) {
    // Taken before the menu opens, so an account switch while it is open discards the choice.
    const Guarda g{contexto};
    auto abrindo = menuComSecoes(contexto, global, secoesDoMenu(ConversaGerenciavel{sala}, servicos, extras));
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    if (!escolha || !g.mostrada() || !g.mesmaConta()) co_return;
    const QString valor = escolha->toString();
    if (valor.startsWith(u"extra:"_s)) {
        // Drops the six characters of "extra:" so that the caller gets back its own value:
        // "extra:abc" arrives as "abc".
        if (aoExtra) aoExtra(valor.mid(6));
        co_return;
    }
    // The runner captures a new guard; nothing waits between the check above and this call, so it
    // still holds the account that opened the menu.
    co_await executarAcaoDaConversa(contexto, valor, std::move(sala), std::move(servicos),
                                    std::move(aoAbrirDados), std::move(aoMudar), std::move(aoSair));
}

} // namespace acoes_da_conversa
