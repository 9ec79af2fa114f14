/*
 * Decides which actions a conversation's row menu offers and carries out the chosen one. The offer
 * depends just on the conversation and its account, and the runner computes it again before
 * acting, so the menu and the action follow one rule. The runner then asks the person through a
 * supplied question function and sends the request. Website actions share one helper, while
 * assignment and labels on other channels have their own paths. The session captured at the start
 * is tested again after waits: a dismissed question or a vanished screen ends quietly, and errors
 * meet in one catch.
 */
#include "ui/mensagens/menu_conversa_cliente.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/site/acoes_em_massa_site.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QCursor>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace menu_conversa_cliente {

namespace {

// Exact comparison, so an empty or unknown role is refused. The same rule judges the signed-in
// account and filters the people offered as a destination.
bool opera(const QString& papel) {
    return papel == u"dono" || papel == u"administrar" || papel == u"responder";
}

// A list member of an answer (absent or not a list: empty).
Json listaDe(const Json& r, const char* chave) {
    // The field is looked up only on an object, so a null or array answer gives zero loop turns.
    // The list is returned by value, and a range-for keeps that temporary alive until the loop
    // ends.
    const Json* v = r.is_object() ? json::campo(r, chave) : nullptr;
    return v && v->is_array() ? *v : Json::array();
}

QString textoDoRotulo(const Json& item) {
    // A null counts as absent: {"nome": null, "name": "Ana"} gives "Ana". An empty string in
    // "nome" is still a value and stops the search.
    for (const char* chave : {"nome", "name"}) {
        const Json* v = json::campo(item, chave);
        if (!v || v->is_null()) continue;
        return v->is_string() ? json::qs(*v) : json::formaDeTexto(*v);
    }
    return {};
}

// The id stays Json, so a numeric id goes back to the server as a number and a text id as text.
Json idDe(const Json& item) {
    if (const Json* v = json::campo(item, "id"); v && !v->is_null()) return *v;
    if (const Json* v = json::campo(item, "user_id"); v && !v->is_null()) return *v;
    return Json("");
}

} // namespace

bool siteGerenciavel(const QString& contaId) {
    // Built on the first call and reused. The match is case-sensitive: "site:w0123456789abcdef"
    // passes, and the same id with "ABCDEF" does not.
    static const QRegularExpression forma(u"^site:w[0-9a-f]{16}$"_s);
    return forma.match(contaId).hasMatch();
}

// For an open manageable chat the result is atribuir, transferir, etiquetas, concluir, spam; for
// another channel it is atribuir, etiquetas. An empty result also makes executar refuse every
// value.
QList<Entrada> operacoesDaConversa(const ConversaMsg& conversa, const std::optional<ContaMensageiro>& conta) {
    QList<Entrada> r;
    if (!conta || !opera(conta->papel())) return r;
    const bool site = siteGerenciavel(conversa.conta_id);
    if (!site && conta->canal() == u"site") return r;
    r.append({u"atribuir"_s, u"Atribuir a alguém"_s});
    if (site) r.append({u"transferir"_s, u"Transferir"_s});
    r.append({u"etiquetas"_s, u"Etiquetas"_s});
    if (site) {
        // One of the two is offered, never both, so executar will not conclude a conversation that
        // its copy already shows as concluded.
        if (conversa.concluida())
            r.append({u"reabrir"_s, u"Reabrir"_s});
        else
            r.append({u"concluir"_s, u"Concluir"_s});
        r.append({u"spam"_s, u"Spam / Bloquear"_s, true});
    }
    return r;
}

Perguntar perguntasDaTela() {
    // The parameters are taken by value because they must live in the coroutine's frame while a
    // dialog is open.
    return [](QWidget* tela, QString tipo, QList<std::pair<QString, QVariant>> opcoes,
              QString inicial) -> QCoro::Task<std::optional<QVariant>> {
        if (tipo == u"etiquetas") {
            dialogos_da_gaveta::PedidoDeTexto pedido;
            pedido.titulo = idioma::t(u"Etiquetas"_s);
            pedido.inicial = inicial;
            pedido.nota = idioma::t(u"Separe por vírgula."_s);
            pedido.rotuloOk = idioma::t(u"Salvar"_s);
            pedido.chaveDoCampo = u"cliente-menu-campo-etiquetas"_s;
            const std::optional<QString> t = co_await dialogos_da_gaveta::pedirTexto(tela, pedido);
            // Only a missing result means dismissed; any text that comes back, even an empty one,
            // is passed on as an answer.
            if (!t) co_return std::nullopt;
            co_return QVariant(*t);
        }
        if (tipo == u"spam") {
            using dialogos_da_gaveta::BotaoDoDialogo;
            // Cancelar carries no value, so the caller sees it as a dismissal. Bloquear is the one
            // button that yields a value.
            co_return co_await dialogos_da_gaveta::perguntar(
                tela, idioma::t(u"Bloquear visitante"_s),
                idioma::t(u"Marcar como spam e silenciar esta sessão por 24 horas?"_s),
                {BotaoDoDialogo{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
                 BotaoDoDialogo{idioma::t(u"Bloquear"_s), QVariant(true), u"bloquear"_s, true, true}});
        }
        // Both "destino" and "motivo" arrive here and differ only in the icon. The chosen option's
        // value is returned, not its label.
        QList<largura::ItemDoPonteiro> itens;
        for (const auto& [rotulo, valor] : opcoes)
            itens.append({tipo == u"motivo" ? u"check"_s : u"conta"_s, false, rotulo, valor});
        co_return co_await largura::menuNoPonteiro(tela, QCursor::pos(), std::move(itens));
    };
}

// Arguments are copied because the work goes on after the caller returns. servicos.estado must be
// set and outlive the operation; servicos.atendente may be null.
QCoro::Task<> executar(QWidget* telaCrua, Servicos servicos, ConversaMsg conversa, QString valor,
                       Perguntar perguntar) {
    const QPointer<QWidget> tela(telaCrua);
    // Captured before the first wait, so each request below belongs to the account that started
    // the operation.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    MensagensEstado* estado = servicos.estado;
    // The quiet test, for leaving without a message; conferir is the throwing one, whose error
    // reaches the catch below.
    const auto atual = [&] { return tela && sessao.atual(); };
    // The session still current and the person still allowed to operate on the inbox.
    const auto conferir = [&] {
        // The account is read again on each call, so a role lost while a question was open stops
        // the write that would follow.
        sessao.conferir();
        const std::optional<ContaMensageiro> conta = estado->conta(conversa.conta_id);
        if (!conta || !opera(conta->papel())) throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
    };
    const bool site = siteGerenciavel(conversa.conta_id);
    const QString contaNoCaminho = MensagensApi::segmento(conversa.conta_id);
    const QString conversaNoCaminho = MensagensApi::segmento(conversa.conversa_id);
    // mid(5) drops "site:", so "site:w0123456789abcdef" is addressed as "w0123456789abcdef". The
    // route stays empty for other channels, which build their own paths.
    const QString rota = site ? u"/site/"_s + MensagensApi::segmento(conversa.conta_id.mid(5)) +
                                    u"/conversa/"_s + conversaNoCaminho
                              : QString();
    // It captures executar's locals by reference, so it must be awaited inside executar and never
    // left running on its own.
    const auto acaoSite = [&](QString acao, Json extra) -> QCoro::Task<> {
        conferir();
        Json corpo = Json{{"acao", json::js(acao)}};
        // The extra fields join the action in one flat body, for example {"acao": "concluir",
        // "motivo": "resolvida"}.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            corpo[it.key()] = *it;
        const Json r = co_await MensagensApi::pedir(sessao, u"POST"_s, rota, std::move(corpo));
        conferir();
        // An answer without a "conversa" object leaves the stored conversation as it was, but the
        // change notice below still goes out.
        if (const Json* c = json::campo(r, "conversa"); c && c->is_object()) co_await estado->aplicar(*c);
        conferir();
        estado->avisarMudanca();
    };
    try {
        conferir();
        // The entry must still be offered now.
        const QList<Entrada> oferecidas = operacoesDaConversa(conversa, estado->conta(conversa.conta_id));
        // The account is fresh here, while the conversation is the copy passed in. A value that is
        // not offered ends without a request or a message.
        if (std::none_of(oferecidas.begin(), oferecidas.end(),
                         [&](const Entrada& e) { return e.valor == valor; }))
            co_return;
        if (valor == u"atribuir" || valor == u"transferir") {
            const Json r = co_await MensagensApi::pedir(
                sessao, u"GET"_s,
                site ? u"/site/"_s + MensagensApi::segmento(conversa.conta_id.mid(5)) + u"/transferencias"_s
                     : u"/conta/"_s + contaNoCaminho + u"/pessoas"_s);
            if (!atual()) co_return;
            QList<std::pair<QString, QVariant>> opcoes;
            // Grows in step with opcoes: each option holds the index of its request body. With two
            // departments and one agent, the first person gets index 3.
            QList<Json> valores;
            if (valor == u"transferir") {
                for (const Json& d : listaDe(r, "departamentos"))
                    if (d.is_object()) {
                        opcoes.append({textoDoRotulo(d), qsizetype(valores.size())});
                        valores << Json{{"departamento", idDe(d)}};
                    }
                for (const Json& a : listaDe(r, "agentes"))
                    if (a.is_object()) {
                        opcoes.append({textoDoRotulo(a), qsizetype(valores.size())});
                        valores << Json{{"agente", idDe(a)}};
                    }
            }
            for (const Json& p : listaDe(r, "pessoas")) {
                if (!p.is_object() || !opera(registros_mensagens::textoDe(p, "papel"))) continue;
                opcoes.append({textoDoRotulo(p), qsizetype(valores.size())});
                // The two routes name the person differently: "pessoa" for a website chat,
                // "user_id" elsewhere.
                valores << (site ? Json{{"pessoa", idDe(p)}} : Json{{"user_id", idDe(p)}});
            }
            if (!site) {
                // An empty user_id asks for the assignment to be removed. This entry also means
                // that only a website chat can reach the empty-list notice below.
                opcoes.append({idioma::t(u"Ninguém (tirar atribuição)"_s), qsizetype(valores.size())});
                valores << Json{{"user_id", ""}};
            }
            if (opcoes.isEmpty()) {
                visual_mensagens::avisarMensagens(tela, idioma::t(u"Nenhum destino disponível."_s));
                co_return;
            }
            const std::optional<QVariant> escolha = co_await perguntar(tela, u"destino"_s, opcoes, QString());
            if (!escolha || !atual()) co_return;
            const qsizetype i = escolha->toLongLong();
            // The answer comes from a supplied function, so the index is checked before it is used
            // on valores.
            if (i < 0 || i >= valores.size()) co_return;
            if (site) {
                // Assigning and transferring a website chat are the same server action; they
                // differ only in which destinations were listed.
                co_await acaoSite(u"transferir"_s, valores[i]);
            } else {
                conferir();
                const Json resposta = co_await MensagensApi::pedir(
                    sessao, u"POST"_s,
                    u"/conta/"_s + contaNoCaminho + u"/conversa/"_s + conversaNoCaminho + u"/atribuir"_s,
                    valores[i]);
                conferir();
                // A null "para" is the removed assignment.
                if (resposta.is_object() && resposta.contains("para"))
                    co_await estado->aplicar(Json{{"t", "atribuicao"},
                                                  {"conta", json::js(conversa.conta_id)},
                                                  {"conversa", json::js(conversa.conversa_id)},
                                                  {"para", resposta["para"]}});
            }
        } else if (valor == u"etiquetas") {
            // Website labels travel with the conversation; for other channels they are read from
            // atendente when there is one.
            const QStringList atuais =
                site || !servicos.atendente
                    ? conversa.etiquetas
                    : servicos.atendente->etiquetas(conversa.conta_id, conversa.conversa_id);
            const std::optional<QVariant> texto =
                co_await perguntar(tela, u"etiquetas"_s, {}, atuais.join(u", "_s));
            if (!texto || !atual()) co_return;
            const QStringList etiquetas = acoes_em_massa_site::etiquetasDigitadas(texto->toString());
            if (site) {
                // The complete list is sent, not the difference from the old labels.
                Json lista = Json::array();
                for (const QString& e : etiquetas)
                    lista.push_back(json::js(e));
                co_await acaoSite(u"etiquetas"_s, Json{{"etiquetas", lista}});
            } else if (servicos.atendente) {
                conferir();
                co_await servicos.atendente->etiquetar(sessao, conversa.conta_id, conversa.conversa_id,
                                                       etiquetas);
                conferir();
                estado->avisarMudanca();
            }
        } else if (valor == u"concluir") {
            // The labels are translated, but the values are fixed codes, so the request does not
            // depend on the interface language.
            const std::optional<QVariant> motivo =
                co_await perguntar(tela, u"motivo"_s,
                                   {{idioma::t(u"Resolvida"_s), u"resolvida"_s},
                                    {idioma::t(u"Sem resposta"_s), u"sem_resposta"_s},
                                    {idioma::t(u"Outro motivo"_s), u"outro"_s}},
                                   QString());
            if (!motivo || !atual()) co_return;
            co_await acaoSite(u"concluir"_s, Json{{"motivo", json::js(motivo->toString())}});
        } else if (valor == u"reabrir") {
            co_await acaoSite(u"reabrir"_s, Json::object());
        } else if (valor == u"spam") {
            const std::optional<QVariant> sim = co_await perguntar(tela, u"spam"_s, {}, QString());
            if (!sim || !atual()) co_return;
            // The answer's content is not read: having one is the confirmation.
            co_await acaoSite(u"spam"_s, Json{{"motivo", "spam"}});
        }
    } catch (...) {
        // If the session changed or the screen closed, the error is dropped, so one account's
        // failure is not shown to another.
        if (atual())
            visual_mensagens::avisarMensagens(
                tela, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

} // namespace menu_conversa_cliente
