// The account-server stand-in itself (apoio/conta_simulada), asked over HTTP the way the
// program's clients ask it: for each family a table of steps, each a request (who sends it,
// method, path, body) and the answer it must get (status and the members it must carry),
// so that a suite which passes against the stand-in passes for the reason it claims. Ids
// the server makes are kept by name ("{sala}") and put into later steps. Also the long polls
// (held on the manual clock, answered as soon as something changes), the scripted failures,
// the control routes and the state kept in a folder.

#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Resposta {
    int status = 0;
    QByteArray corpo;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
    Json json() const { return json::tentarLer(corpo).value_or(Json()); }
};

// One step of a table: who asks (an e-mail of the seed, "" for no key), what, and the answer.
struct Passo {
    const char* quem;
    QByteArray metodo;
    QString caminho;
    Json corpo;
    int status;
    // The members the answer must carry ("*" stands for any value; a list must match item by
    // item and have the same length).
    Json espera;
    // Answer members kept for later steps: name -> JSON pointer ("/sala/id").
    std::vector<std::pair<QString, std::string>> guardar = {};
};

// Does `valor` carry everything `padrao` asks for?
bool casa(const Json& padrao, const Json& valor, std::string& onde) {
    if (padrao.is_null()) return true;
    if (padrao.is_string() && padrao.get<std::string>() == "*") return true;
    if (padrao.is_object()) {
        if (!valor.is_object()) return false;
        for (auto it = padrao.begin(); it != padrao.end(); ++it) {
            if (!valor.contains(it.key())) {
                onde = "missing \"" + it.key() + "\"";
                return false;
            }
            if (!casa(it.value(), valor[it.key()], onde)) {
                onde = it.key() + (onde.empty() ? "" : "." + onde);
                return false;
            }
        }
        return true;
    }
    if (padrao.is_array()) {
        if (!valor.is_array() || valor.size() != padrao.size()) return false;
        for (size_t i = 0; i < padrao.size(); ++i)
            if (!casa(padrao[i], valor[i], onde)) {
                onde = "[" + std::to_string(i) + "]" + onde;
                return false;
            }
        return true;
    }
    if (padrao.is_number() && valor.is_number()) return padrao.get<double>() == valor.get<double>();
    return padrao == valor;
}

class ContaSimuladaRotas : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        conta = std::make_unique<apoio::ContaSimulada>();
        conta->semear(semente());
        conta->exigirChave = true;
        conta->chaveDeControle = u"controle-do-teste"_s;
    }
    void TearDown() override {
        conta.reset();
        relogio::RelogioManual::desinstalar();
    }

    static Json semente() {
        return Json{
            {"contas",
             Json::array(
                 {Json{{"id", "a11ce000000000000000000000000001"},
                       {"email", "ana@lumora.local"},
                       {"nome", "Ana"},
                       {"chave", "chave-ana"},
                       {"conversas",
                        Json::array({Json{{"id", "ca1"}, {"title", "Da Ana"}, {"messages", Json::array()}}})},
                       {"canais",
                        Json::array({Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "dono"}}})},
                       {"habilidades", Json::array({Json{{"id", "internet"},
                                                         {"nome", "Internet"},
                                                         {"ligada", false},
                                                         {"disponivel", true}},
                                                    Json{{"id", "audio"},
                                                         {"nome", "Áudio"},
                                                         {"ligada", false},
                                                         {"disponivel", false},
                                                         {"motivo", "Só no plano Equipe"}}})},
                       {"sinapses",
                        Json::array({Json{
                            {"id", "sin-1"},
                            {"nome", "Bit"},
                            {"revisao", 3},
                            {"rotinas", Json::array({Json{{"id", "rot-1"}, {"titulo", "Agenda"}}})}}})}},
                  Json{{"id", "b0b00000000000000000000000000002"},
                       {"email", "bruno@lumora.local"},
                       {"nome", "Bruno"},
                       {"chave", "chave-bruno"},
                       {"conversas",
                        Json::array(
                            {Json{{"id", "cb1"}, {"title", "Do Bruno"}, {"messages", Json::array()}}})},
                       {"canais",
                        Json::array(
                            {Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "responder"}}})}},
                  Json{{"id", "ca7a0000000000000000000000000003"},
                       {"email", "carla@lumora.local"},
                       {"nome", "Carla"},
                       {"chave", "chave-carla"}}})},
            {"equipes",
             Json::array({Json{
                 {"id", "e0e00000000000000000000000000001"},
                 {"nome", "Equipe Aurora"},
                 {"membros", Json::array({Json{{"email", "ana@lumora.local"}, {"papel", "dono"}},
                                          Json{{"email", "bruno@lumora.local"}, {"papel", "membro"}}})},
                 {"salas", Json::array({Json{{"id", "5a1a0000000000000000000000000001"},
                                             {"tipo", "canal"},
                                             {"nome", "geral"},
                                             {"mensagens", Json::array({Json{{"autor", "ana@lumora.local"},
                                                                             {"texto", "Bom dia"}}})}},
                                        Json{{"id", "5a1a0000000000000000000000000002"},
                                             {"tipo", "ia"},
                                             {"nome", "Plano"},
                                             {"onde", "pc"},
                                             {"host", "ana@lumora.local"},
                                             {"membros", Json::array({"ana@lumora.local",
                                                                      "bruno@lumora.local"})}}})}}})}};
    }

    QString chaveDe(const QString& quem) const {
        const apoio::Titular* t = conta->titularPorEmail(quem);
        return t ? t->chave : quem;
    }

    Resposta pedir(const QString& quem, const QByteArray& metodo, const QString& caminho,
                   const Json& corpo = Json(),
                   const QList<std::pair<QByteArray, QByteArray>>& cabecalhos = {}) {
        QNetworkRequest r(QUrl(conta->servidor.url() + caminho));
        if (!quem.isEmpty()) r.setRawHeader("Authorization", "Bearer " + chaveDe(quem).toUtf8());
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (const auto& [n, v] : cabecalhos)
            r.setRawHeader(n, v);
        QNetworkReply* resposta =
            rede.sendCustomRequest(r, metodo, corpo.is_null() ? QByteArray() : json::bytes(corpo));
        Resposta x;
        const bool fim = apoio::girarAte([&] { return resposta->isFinished(); }, 60'000);
        EXPECT_TRUE(fim) << metodo.toStdString() << " " << caminho.toStdString();
        x.status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        x.corpo = resposta->readAll();
        x.erro = resposta->error();
        resposta->deleteLater();
        return x;
    }

    QString trocar(QString t) const {
        for (auto it = guardados.cbegin(); it != guardados.cend(); ++it)
            t.replace(u'{' + it.key() + u'}', it.value());
        return t;
    }
    Json trocar(const Json& j) const {
        if (j.is_string()) return json::js(trocar(json::qs(j)));
        if (j.is_object()) {
            Json r = Json::object();
            for (auto it = j.begin(); it != j.end(); ++it)
                r[it.key()] = trocar(it.value());
            return r;
        }
        if (j.is_array()) {
            Json r = Json::array();
            for (const Json& x : j)
                r.push_back(trocar(x));
            return r;
        }
        return j;
    }

    void seguir(const std::vector<Passo>& passos) {
        int n = 0;
        for (const Passo& p : passos) {
            ++n;
            const QString caminho = trocar(p.caminho);
            const Resposta r = pedir(QString::fromUtf8(p.quem), p.metodo, caminho, trocar(p.corpo));
            const std::string nome = std::to_string(n) + ": " + p.quem + " " + p.metodo.toStdString() + " " +
                                     caminho.toStdString() + " -> " + r.corpo.left(600).toStdString();
            EXPECT_EQ(r.status, p.status) << nome;
            std::string onde;
            EXPECT_TRUE(casa(trocar(p.espera), r.json(), onde)) << nome << "\n  at " << onde;
            for (const auto& [chave, ponteiro] : p.guardar) {
                const Json j = r.json();
                const Json::json_pointer pt(ponteiro);
                ASSERT_TRUE(j.contains(pt)) << nome << " has no " << ponteiro;
                guardados.insert(chave, json::formaDeTexto(j.at(pt)));
            }
        }
    }

    std::unique_ptr<apoio::ContaSimulada> conta;
    QNetworkAccessManager rede;
    QMap<QString, QString> guardados;
};

const QString kMe = u"/v1/zu/me"_s;
const QString kMsg = u"/v1/zu/mensagens"_s;
const QString kEq = u"/v1/zu/equipe"_s;
const QString kSala = u"/v1/zu/equipe/sala/5a1a0000000000000000000000000001"_s;
const QString kIa = u"/v1/zu/equipe/sala/5a1a0000000000000000000000000002"_s;
const QString kTime = u"/v1/zu/equipe/e0e00000000000000000000000000001"_s;

Json erroDoTipo(const char* tipo) {
    return Json{{"error", {{"type", tipo}, {"message", "*"}}}};
}

TEST_F(ContaSimuladaRotas, CadaChaveFalaPorSuaContaESoPelaSua) {
    seguir({
        {"ana@lumora.local",
         "GET",
         kMe,
         {},
         200,
         {{"id", "a11ce000000000000000000000000001"}, {"email", "ana@lumora.local"}}},
        {"bruno@lumora.local", "GET", kMe, {}, 200, {{"email", "bruno@lumora.local"}, {"name", "Bruno"}}},
        {"chave-inventada", "GET", kMe, {}, 401, erroDoTipo("nao_autorizado")},
        {"", "GET", u"/v1/zu/conversations"_s, {}, 401, erroDoTipo("nao_autorizado")},
        // Each account lists its own conversations, never the other's.
        {"ana@lumora.local",
         "GET",
         u"/v1/zu/conversations"_s,
         {},
         200,
         {{"data", Json::array({{{"id", "ca1"}}})}}},
        {"bruno@lumora.local",
         "GET",
         u"/v1/zu/conversations"_s,
         {},
         200,
         {{"data", Json::array({{{"id", "cb1"}}})}}},
        {"bruno@lumora.local", "GET", u"/v1/zu/conversations/ca1"_s, {}, 404, {}},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/conversations/ca1"_s,
         {{"title", "Novo"}},
         200,
         {{"title", "Novo"}, {"revision", 2}}},
        {"ana@lumora.local", "GET", u"/v1/models"_s, {}, 200, {{"data", Json::array({{{"id", "Lumora"}}})}}},
        // The control routes answer only to their own key.
        {"ana@lumora.local", "GET", u"/_controle/estado"_s, {}, 404, {}},
    });
    // A revision precondition that does not hold.
    const Resposta conflito = pedir(u"ana@lumora.local"_s, "PATCH", u"/v1/zu/conversations/ca1"_s,
                                    Json{{"title", "x"}}, {{"If-Match", "1"}});
    EXPECT_EQ(conflito.status, 409);
    EXPECT_EQ(conflito.json()["error"]["type"], "conflict");
}

TEST_F(ContaSimuladaRotas, MensagensSelamFilaConfirmamLeituraDigitacaoEEnvio) {
    seguir({
        {"ana@lumora.local",
         "GET",
         kMsg + u"/?aparelho=pc-ana&bridge_chatwoot_v1=1"_s,
         {},
         200,
         {{"contas", Json::array({{{"id", "whatsapp:1"}, {"papel", "dono"}}})}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/"_s,
         {},
         200,
         {{"contas", Json::array({{{"id", "whatsapp:1"}, {"papel", "responder"}}})}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/aparelho"_s,
         {{"aparelho", "pc-ana"},
          {"chave_publica", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"},
          {"plataforma", "macos"}},
         200,
         Json::object()},
        {"bruno@lumora.local",
         "POST",
         kMsg + u"/aparelho"_s,
         {{"aparelho", "pc-bruno"}, {"chave_publica", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"}},
         200,
         Json::object()},
        // A new conversation by number, a follow, a read mark.
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversas"_s,
         {{"numero", "+55 11 98888-7777"}},
         200,
         {{"conversa", "5511988887777"}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversas"_s,
         {{"numero", "abc"}},
         400,
         erroDoTipo("mensagens_numero")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/acompanhar"_s,
         Json::object(),
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/"_s,
         {},
         200,
         {{"contas", Json::array({{{"id", "whatsapp:1"}, {"acompanhadas", Json::array({"5511"})}}})}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/lida"_s,
         {{"ultima", "w9"}, {"aparelho", "pc-ana"}},
         200,
         {{"ok", true}}},
        // Ana types: Bruno, who answers the same inbox, sees who answers; Ana does not see herself.
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/respondendo"_s,
         {{"ativo", true}, {"estado", "digitando"}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/fila?aparelho=pc-bruno&versao=-1&espera=0"_s,
         {},
         200,
         {{"presenca", {{"whatsapp:1", {{"5511", {{"nome", "Ana"}, {"estado", "digitando"}}}}}}}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/fila?aparelho=pc-ana&versao=-1&espera=0"_s,
         {},
         200,
         {{"eventos", Json::array()}, {"versao", 7}},
         {{"presencaDaAna", "/presenca"}}},
        // Ana's send reaches Bruno's queue as an event of the shared inbox.
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/texto"_s,
         {{"texto", "Já envio."}},
         200,
         {{"mensagem", {{"id", "wamid.enviada1"}, {"texto", "Já envio."}, {"minha", true}}}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/fila?aparelho=pc-bruno&versao=7&espera=0"_s,
         {},
         200,
         {{"eventos", Json::array({{{"id", "*"}, {"envelope", "*"}}})}},
         {{"evento", "/eventos/0/id"}}},
        {"bruno@lumora.local",
         "POST",
         kMsg + u"/fila/confirmar"_s,
         {{"aparelho", "pc-bruno"}, {"ids", Json::array({0})}},
         200,
         Json::object()},
        {"bruno@lumora.local", "POST", kMsg + u"/fila/confirmar"_s, Json::array({1}), 400,
         erroDoTipo("mensagens_corpo")},
        {"ana@lumora.local", "GET", kMsg + u"/rota/que/nao/existe"_s, {}, 404, {}},
    });
    EXPECT_EQ(guardados.value(u"presencaDaAna"_s), u"{}") << "nobody is shown their own typing";
    // The confirmation removed nothing it was not asked to; the event id confirmed leaves the queue.
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(bruno);
    ASSERT_EQ(bruno->mensagens.fila.size(), 1);
    const Resposta confirmar = pedir(u"bruno@lumora.local"_s, "POST", kMsg + u"/fila/confirmar"_s,
                                     Json{{"ids", Json::array({guardados.value(u"evento"_s).toLongLong()})}});
    EXPECT_EQ(confirmar.status, 200);
    EXPECT_TRUE(bruno->mensagens.fila.isEmpty());
    EXPECT_EQ(conta->mensagens.lidas.value(u"whatsapp:1|5511"_s), u"w9");
}

TEST_F(ContaSimuladaRotas, MensagensAtribuemSoAQuemAtendeETodosDaCaixaVeem) {
    // Unscripted, the inbox's people are the accounts that hold it, with their roles.
    seguir({{"bruno@lumora.local",
             "GET",
             kMsg + u"/conta/whatsapp:1/pessoas"_s,
             {},
             200,
             {{"pessoas",
               Json::array(
                   {{{"user_id", "a11ce000000000000000000000000001"}, {"nome", "Ana"}, {"papel", "dono"}},
                    {{"user_id", "b0b00000000000000000000000000002"},
                     {"nome", "Bruno"},
                     {"papel", "responder"}}})}}}});
    const Json pessoas{
        {"pessoas", Json::array({Json{{"user_id", "b0b00000000000000000000000000002"},
                                      {"nome", "Bruno"},
                                      {"papel", "responder"}},
                                 Json{{"user_id", "olho"}, {"nome", "Olho"}, {"papel", "ver"}}})}};
    conta->mensagens.pessoas.insert(u"whatsapp:1"_s, pessoas);
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(bruno);
    const qsizetype filaAntes = bruno->mensagens.fila.size();
    const Json paraBruno{{"id", "b0b00000000000000000000000000002"}, {"nome", "Bruno"}};
    seguir({
        {"ana@lumora.local", "POST", kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s, Json::object(),
         400, erroDoTipo("mensagens_corpo")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
         {{"user_id", "olho"}},
         403,
         erroDoTipo("mensagens_pessoa")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
         {{"user_id", "de-outra-caixa"}},
         403,
         erroDoTipo("mensagens_pessoa")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
         {{"user_id", "b0b00000000000000000000000000002"}},
         200,
         {{"ok", true}, {"para", paraBruno}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/atribuicoes"_s,
         {},
         200,
         {{"atribuicoes", {{"5511", paraBruno}}}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/atribuicoes"_s,
         {},
         200,
         {{"atribuicoes", {{"5511", paraBruno}}}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
         {{"user_id", ""}},
         200,
         {{"ok", true}}},
    });
    // Refusals changed nothing; the assignment and its removal each reached Bruno's queue.
    EXPECT_EQ(bruno->mensagens.fila.size(), filaAntes + 2);
    EXPECT_FALSE(conta->mensagens.atribuicoes.value(u"whatsapp:1"_s)["atribuicoes"].contains("5511"));
    EXPECT_FALSE(bruno->mensagens.atribuicoes.value(u"whatsapp:1"_s)["atribuicoes"].contains("5511"));
    const Resposta removida =
        pedir(u"ana@lumora.local"_s, "POST", kMsg + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
              Json{{"user_id", ""}});
    EXPECT_TRUE(removida.json().contains("para") && removida.json()["para"].is_null())
        << removida.corpo.toStdString();
}

TEST_F(ContaSimuladaRotas, PessoasDaCaixaConferemOPapelDeQuemPedeEQuemEntraPassaAVerACaixa) {
    const char* ana = "a11ce000000000000000000000000001";
    const char* bruno = "b0b00000000000000000000000000002";
    const char* carla = "ca7a0000000000000000000000000003";
    const QString pessoas = kMsg + u"/conta/whatsapp:1/pessoas"_s;
    const auto contasDe = [&](const char* quem) {
        return pedir(QString::fromUtf8(quem), "GET", kMsg).json().value("contas", Json::array());
    };
    apoio::DadosDaConta* dadosDaCarla = conta->dadosDe(QString::fromLatin1(carla));
    ASSERT_TRUE(dadosDaCarla);
    seguir({
        {"bruno@lumora.local",
         "GET",
         pessoas,
         {},
         200,
         {{"meu_papel", "responder"},
          {"candidatos", Json::array()},
          {"pessoas",
           Json::array({{{"id", ana}, {"papel", "dono"}}, {{"id", bruno}, {"papel", "responder"}}})}}},
        // Whoever does not hold the inbox reads nothing of it.
        {"carla@lumora.local", "GET", pessoas, {}, 404, erroDoTipo("mensagens_conta")},
        // One who only answers calls nobody in; the owner calls in only a teammate.
        {"bruno@lumora.local",
         "POST",
         pessoas,
         {{"user_id", carla}, {"papel", "responder"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"ana@lumora.local",
         "POST",
         pessoas,
         {{"user_id", carla}, {"papel", "responder"}},
         403,
         erroDoTipo("mensagens_pessoa")},
    });
    EXPECT_TRUE(contasDe("carla@lumora.local").empty());
    // Carla joins the team: she is now a candidate, and the owner may call her in.
    (*conta->equipes.equipe(u"e0e00000000000000000000000000001"_s))["membros"].push_back(
        Json{{"user_id", carla}, {"papel", "membro"}});
    seguir({
        {"ana@lumora.local",
         "GET",
         pessoas,
         {},
         200,
         {{"meu_papel", "dono"}, {"candidatos", Json::array({{{"id", carla}, {"nome", "Carla"}}})}}},
        {"ana@lumora.local",
         "POST",
         pessoas,
         {{"user_id", carla}, {"papel", "chefe"}},
         400,
         erroDoTipo("mensagens_corpo")},
        {"ana@lumora.local",
         "POST",
         pessoas,
         {{"user_id", carla}, {"papel", "responder"}},
         200,
         {{"ok", true}}},
        {"carla@lumora.local",
         "GET",
         kMsg,
         {},
         200,
         {{"contas", Json::array({{{"id", "whatsapp:1"},
                                   {"papel", "responder"},
                                   {"compartilhada", true},
                                   {"dono", {{"nome", "Ana"}}},
                                   {"pessoas", 3}}})}}},
        // Nobody changes the owner's row.
        {"ana@lumora.local",
         "POST",
         pessoas,
         {{"user_id", ana}, {"papel", "ver"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"ana@lumora.local", "POST", pessoas, {{"user_id", bruno}, {"papel", "administrar"}}, 200, {}},
        // An administrator changes roles and takes people out, but grants no administration
        // and cannot touch the owner.
        {"bruno@lumora.local",
         "POST",
         pessoas,
         {{"user_id", carla}, {"papel", "administrar"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local", "POST", pessoas, {{"user_id", carla}, {"papel", "ver"}}, 200, {}},
        {"bruno@lumora.local",
         "DELETE",
         pessoas + u"/"_s + QString::fromLatin1(ana),
         {},
         403,
         erroDoTipo("mensagens_papel")},
        {"ana@lumora.local",
         "DELETE",
         pessoas + u"/"_s + QString::fromLatin1(ana),
         {},
         403,
         erroDoTipo("mensagens_papel")},
        // Renaming is for the owner and administrators; the name arrives trimmed for everyone.
        {"carla@lumora.local",
         "PATCH",
         kMsg + u"/conta/whatsapp:1"_s,
         {{"apelido", "Minha"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local",
         "PATCH",
         kMsg + u"/conta/whatsapp:1"_s,
         {{"apelido", "   "}},
         400,
         erroDoTipo("mensagens_corpo")},
        {"bruno@lumora.local", "PATCH", kMsg + u"/conta/whatsapp:1"_s, {{"apelido", "  Loja  "}}, 200, {}},
        {"carla@lumora.local",
         "GET",
         kMsg,
         {},
         200,
         {{"contas", Json::array({{{"apelido", "Loja"}, {"papel", "ver"}}})}}},
        {"ana@lumora.local", "GET", kMsg, {}, 200, {{"contas", Json::array({{{"apelido", "Loja"}}})}}},
    });
    // Leaving is one's own DELETE: nothing is queued for whoever left.
    const qsizetype filaDaCarla = dadosDaCarla->mensagens.fila.size();
    seguir({{"carla@lumora.local", "DELETE", pessoas + u"/"_s + QString::fromLatin1(carla), {}, 200, {}}});
    EXPECT_TRUE(contasDe("carla@lumora.local").empty());
    EXPECT_EQ(dadosDaCarla->mensagens.fila.size(), filaDaCarla);
    // Taken out by an administrator, she learns it on her queue.
    seguir({
        {"ana@lumora.local", "POST", pessoas, {{"user_id", carla}, {"papel", "responder"}}, 200, {}},
        {"bruno@lumora.local", "DELETE", pessoas + u"/"_s + QString::fromLatin1(carla), {}, 200, {}},
        {"bruno@lumora.local",
         "DELETE",
         pessoas + u"/"_s + QString::fromLatin1(carla),
         {},
         404,
         erroDoTipo("mensagens_pessoa")},
    });
    EXPECT_TRUE(contasDe("carla@lumora.local").empty());
    ASSERT_EQ(dadosDaCarla->mensagens.fila.size(), filaDaCarla + 1);
    EXPECT_EQ(dadosDaCarla->mensagens.fila.last()["_evento"],
              (Json{{"t", "conta_removida"}, {"conta", "whatsapp:1"}}));
    EXPECT_EQ(contasDe("ana@lumora.local").at(0).value("pessoas", Json()), 2);
}

TEST_F(ContaSimuladaRotas, ChatsDoSiteBotsEMeta) {
    conta->mensagens.paginasDaMeta =
        Json::array({Json{{"page_id", "p1"}, {"nome", "Loja"}, {"ig_id", "ig9"}},
                     Json{{"page_id", "p2"}, {"nome", "Oficial"}, {"casa", true}}});
    seguir({
        {"ana@lumora.local", "POST", kMsg + u"/site"_s, {{"nome", "  "}}, 400, erroDoTipo("site_nome")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site"_s,
         {{"nome", "Chat da loja"}, {"cor", "#112233"}},
         200,
         {{"id", "*"}},
         {{"site", "/id"}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/site"_s,
         {},
         200,
         {{"chats", Json::array({{{"id", "{site}"},
                                  {"nome", "Chat da loja"},
                                  {"codigo", "*"},
                                  {"previa_url", "*"},
                                  {"logo", false}}})}}},
        {"ana@lumora.local",
         "PATCH",
         kMsg + u"/site/{site}"_s,
         {{"nome", "Chat novo"}},
         200,
         {{"id", "{site}"}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/{site}/credenciais"_s,
         {{"tipo", "senha"}},
         400,
         erroDoTipo("site_credencial")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/{site}/credenciais"_s,
         {{"tipo", "api"}},
         200,
         {{"segredo", "*"}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/{site}/logo"_s,
         {{"dados", "iVBORw0K"}},
         200,
         {{"ok", true}}},
        // Each member's own notifications of the chat: nothing chosen yet, a malformed choice or
        // time refused, a choice kept and read back; who does not see the chat gets 404.
        {"ana@lumora.local", "GET", kMsg + u"/site/{site}/notificacoes"_s, {}, 200, Json::object()},
        {"ana@lumora.local",
         "PATCH",
         kMsg + u"/site/{site}/notificacoes"_s,
         {{"modo", "sempre"}, {"silencio", Json::object()}},
         400,
         erroDoTipo("site_notificacoes")},
        {"ana@lumora.local",
         "PATCH",
         kMsg + u"/site/{site}/notificacoes"_s,
         {{"modo", "tudo"}, {"silencio", {{"ligado", true}, {"inicio", "11pm"}, {"fim", "08:00"}}}},
         400,
         erroDoTipo("site_notificacoes_hora")},
        {"ana@lumora.local",
         "PATCH",
         kMsg + u"/site/{site}/notificacoes"_s,
         {{"modo", "tudo"}, {"silencio", {{"ligado", true}, {"inicio", "23:30"}, {"fim", "08:00"}}}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/site/{site}/notificacoes"_s,
         {},
         200,
         {{"modo", "tudo"}, {"silencio", {{"ligado", true}, {"inicio", "23:30"}, {"fim", "08:00"}}}}},
        {"bruno@lumora.local", "GET", kMsg + u"/site/{site}/notificacoes"_s, {}, 404, {}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/"_s,
         {},
         200,
         {{"contas", Json::array({{{"id", "whatsapp:1"}},
                                  {{"id", "site:{site}"}, {"canal", "site"}, {"apelido", "Chat novo"}}})}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/{site}/logo"_s,
         {{"dados", ""}},
         400,
         erroDoTipo("site_logo")},
        {"ana@lumora.local", "DELETE", kMsg + u"/site/{site}/logo"_s, {}, 200, {{"ok", true}}},
        // Bruno sees none of Ana's chats, and none of her chat's routes answers him.
        {"bruno@lumora.local", "GET", kMsg + u"/site"_s, {}, 200, {{"chats", Json::array()}}},
        {"bruno@lumora.local", "PATCH", kMsg + u"/site/{site}"_s, {{"nome", "Meu"}}, 404, {}},
        {"bruno@lumora.local", "POST", kMsg + u"/site/{site}/logo"_s, {{"dados", "iVBORw0K"}}, 404, {}},
        {"bruno@lumora.local", "POST", kMsg + u"/site/{site}/credenciais"_s, {{"tipo", "api"}}, 404, {}},
        {"bruno@lumora.local", "DELETE", kMsg + u"/site/{site}"_s, {}, 404, {}},
        {"ana@lumora.local", "DELETE", kMsg + u"/site/{site}"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", kMsg + u"/site/{site}"_s, {}, 404, {}},
        // Bot channels.
        {"ana@lumora.local",
         "GET",
         kMsg + u"/bots"_s,
         {},
         200,
         {{"canais", {{"line", true}}}, {"contas", Json::array()}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/bots/line/conectar"_s,
         {{"token", "t"}},
         400,
         erroDoTipo("bot_line")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/bots/sms/conectar"_s,
         {{"token", "t"}},
         404,
         erroDoTipo("bot_canal")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/bots/telegram/conectar"_s,
         {{"apelido", "Bot"}, {"token", "123:abc"}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/bots"_s,
         {},
         200,
         {{"contas", Json::array({{{"canal", "telegram"}}})}},
         {{"bot", "/contas/0/id"}}},
        {"ana@lumora.local", "DELETE", kMsg + u"/bots/conta/{bot}"_s, {}, 200, {{"ok", true}}},
        // Meta: start, the first look finds the pages, connect the chosen channels.
        {"ana@lumora.local",
         "POST",
         kMsg + u"/meta/iniciar"_s,
         {},
         200,
         {{"state", "*"}, {"url", "*"}, {"codigo", "*"}},
         {{"meta", "/state"}}},
        {"ana@lumora.local", "GET", kMsg + u"/meta/estado?state=outro"_s, {}, 404, erroDoTipo("meta_estado")},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/meta/estado?state={meta}"_s,
         {},
         200,
         {{"status", "escolher"}, {"paginas", Json::array({{{"page_id", "p1"}}, {{"page_id", "p2"}}})}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/meta/conectar"_s,
         {{"state", "{meta}"},
          {"escolhas", Json::array({{{"page_id", "p1"}, {"messenger", true}, {"instagram", true}},
                                    {{"page_id", "p2"}, {"messenger", true}}})}},
         200,
         {{"contas", Json::array({{{"id", "messenger:p1"}}, {{"id", "instagram:ig9"}}})}}},
        {"ana@lumora.local", "DELETE", kMsg + u"/meta/conta/instagram:ig9"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", kMsg + u"/meta/conta/instagram:ig9"_s, {}, 404, {}},
    });
}

TEST_F(ContaSimuladaRotas, ModelosDaContaVistosPorTodosEMudadosSoPorQuemAdministra) {
    const Json modelo = {
        {"nome", "boas_vindas"}, {"categoria", "UTILITY"}, {"idioma", "pt_BR"}, {"texto", "Olá {{1}}, tudo"},
        {"exemplos", {"Ana"}},   {"cabecalho", ""},        {"rodape", ""}};
    Json emIngles = modelo;
    emIngles["idioma"] = "en_US";
    Json semNome = modelo;
    semNome["nome"] = "Boas Vindas";
    seguir({
        {"ana@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/modelos?todos=1"_s,
         {},
         200,
         {{"modelos", Json::array()}}},
        {"ana@lumora.local", "POST", kMsg + u"/conta/whatsapp:1/modelos"_s, semNome, 400,
         erroDoTipo("modelo_invalido")},
        // Who may only answer the inbox creates and deletes nothing; who does not see it gets 404.
        {"bruno@lumora.local", "POST", kMsg + u"/conta/whatsapp:1/modelos"_s, modelo, 403,
         erroDoTipo("sem_permissao")},
        {"carla@lumora.local", "GET", kMsg + u"/conta/whatsapp:1/modelos?todos=1"_s, {}, 404, {}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/modelos"_s,
         modelo,
         200,
         {{"id", "*"}, {"estado", "PENDING"}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/modelos"_s,
         emIngles,
         200,
         {{"estado", "PENDING"}}},
        // Everyone who sees the account reads the same list; the approved ones alone without "todos".
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/modelos?todos=1"_s,
         {},
         200,
         {{"modelos", Json::array({{{"nome", "boas_vindas"}, {"idioma", "pt_BR"}, {"estado", "PENDING"}},
                                   {{"nome", "boas_vindas"}, {"idioma", "en_US"}}})}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/modelos"_s,
         {},
         200,
         {{"modelos", Json::array()}}},
        {"bruno@lumora.local",
         "DELETE",
         kMsg + u"/conta/whatsapp:1/modelos/boas_vindas"_s,
         {},
         403,
         erroDoTipo("sem_permissao")},
        // A delete takes every language of the name.
        {"ana@lumora.local",
         "DELETE",
         kMsg + u"/conta/whatsapp:1/modelos/boas_vindas"_s,
         {},
         200,
         {{"ok", true}}},
        {"ana@lumora.local", "DELETE", kMsg + u"/conta/whatsapp:1/modelos/boas_vindas"_s, {}, 404, {}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/conta/whatsapp:1/modelos?todos=1"_s,
         {},
         200,
         {{"modelos", Json::array()}}},
    });
}

TEST_F(ContaSimuladaRotas, EquipeMembrosPapeisEConvites) {
    seguir({
        {"ana@lumora.local",
         "GET",
         kEq + u"/acesso"_s,
         {},
         200,
         {{"visivel", true},
          {"equipes",
           Json::array({{{"id", "e0e00000000000000000000000000001"}, {"papel", "dono"}, {"membros", 2}}})}}},
        {"carla@lumora.local",
         "GET",
         kEq + u"/acesso"_s,
         {},
         200,
         {{"equipes", Json::array()}, {"convites", Json::array()}}},
        {"carla@lumora.local", "GET", kTime, {}, 403, erroDoTipo("fora_da_equipe")},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/convites"_s,
         {{"email", "carla@lumora.local"}},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "POST",
         kTime + u"/convites"_s,
         {{"email", "sem-arroba"}},
         400,
         erroDoTipo("convite_email")},
        {"ana@lumora.local",
         "POST",
         kTime + u"/convites"_s,
         {{"email", "carla@lumora.local"}, {"papel", "admin"}},
         200,
         {{"tipo", "email"}, {"papel", "admin"}, {"token", "*"}},
         {{"token", "/token"}}},
        {"carla@lumora.local",
         "GET",
         kEq + u"/acesso"_s,
         {},
         200,
         {{"convites",
           Json::array(
               {{{"equipe_nome", "Equipe Aurora"}, {"convidado_por", "Ana"}, {"token", "{token}"}}})}}},
        {"carla@lumora.local",
         "GET",
         kEq + u"/convite?token={token}"_s,
         {},
         200,
         {{"equipe_nome", "Equipe Aurora"}}},
        {"carla@lumora.local",
         "GET",
         kEq + u"/convite?token=falso"_s,
         {},
         404,
         erroDoTipo("convite_invalido")},
        {"carla@lumora.local",
         "POST",
         kEq + u"/convite/aceitar"_s,
         {{"token", "{token}"}},
         200,
         {{"equipe_id", "e0e00000000000000000000000000001"}}},
        // An e-mail invitation serves once.
        {"carla@lumora.local",
         "POST",
         kEq + u"/convite/aceitar"_s,
         {{"token", "{token}"}},
         404,
         erroDoTipo("convite_invalido")},
        {"carla@lumora.local", "GET", kTime, {}, 200, {{"papel", "admin"}, {"nome", "Equipe Aurora"}}},
        // Roles: only the owner changes them, never the owner's own; an admin removes plain members only.
        {"carla@lumora.local",
         "PATCH",
         kTime + u"/membros/b0b00000000000000000000000000002"_s,
         {{"papel", "admin"}},
         403,
         erroDoTipo("so_dono")},
        {"ana@lumora.local",
         "PATCH",
         kTime + u"/membros/a11ce000000000000000000000000001"_s,
         {{"papel", "membro"}},
         409,
         erroDoTipo("papel_invalido")},
        {"ana@lumora.local",
         "PATCH",
         kTime + u"/membros/b0b00000000000000000000000000002"_s,
         {{"papel", "admin"}},
         200,
         {{"membros", Json::array({{{"papel", "dono"}},
                                   {{"user_id", "b0b00000000000000000000000000002"}, {"papel", "admin"}},
                                   {{"papel", "admin"}}})}}},
        {"carla@lumora.local",
         "DELETE",
         kTime + u"/membros/b0b00000000000000000000000000002"_s,
         {},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local", "POST", kTime + u"/sair"_s, {}, 409, erroDoTipo("dono_sai")},
        {"bruno@lumora.local", "PATCH", kTime, {{"equipe_paga", true}}, 403, erroDoTipo("so_dono")},
        {"bruno@lumora.local",
         "PATCH",
         kTime,
         {{"descricao", "Loja de verão"}},
         200,
         {{"descricao", "Loja de verão"}}},
        {"ana@lumora.local",
         "POST",
         kTime + u"/convites"_s,
         {{"link", true}, {"horas", 72}, {"max_usos", 2}},
         200,
         {{"tipo", "link"}, {"link", "*"}, {"max_usos", 2}}},
        {"ana@lumora.local",
         "GET",
         kTime + u"/convites"_s,
         {},
         200,
         {{"data", Json::array({{{"tipo", "link"}}})}}},
        {"ana@lumora.local",
         "POST",
         kTime + u"/transferir"_s,
         {{"user_id", "ca7a0000000000000000000000000003"}},
         200,
         {{"papel", "admin"}}},
        {"carla@lumora.local", "GET", kTime, {}, 200, {{"papel", "dono"}}},
        {"ana@lumora.local", "POST", kEq, {{"nome", "X"}}, 400, erroDoTipo("equipe_nome")},
        {"ana@lumora.local", "POST", kEq, {{"nome", "Segunda equipe"}}, 200, {{"id", "*"}}},
        {"ana@lumora.local", "GET", kTime + u"/registro"_s, {}, 200, {{"data", "*"}}},
    });
}

TEST_F(ContaSimuladaRotas, SalaDaPaginaEcoaOCidGuardaAnexosETarefasDaMensagem) {
    const QString png = QString::fromLatin1(QByteArray("\x89PNG", 4).toBase64());
    seguir({
        // The room object names its members and this person's role.
        {"ana@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"sala", {{"membros", "*"}, {"meu_papel", "*"}, {"total_pessoas", "*"}}}}},
        // Attachments alone make a message, and the client id comes back with it.
        {"ana@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", ""},
          {"mencoes", Json::array({"b0b00000000000000000000000000002"})},
          {"anexos",
           Json::array({{{"nome", "clipboard.png"}, {"tipo", "image/png"}, {"base64", json::js(png)}}})},
          {"cid", "c_1"}},
         200,
         {{"id", "*"},
          {"mensagem",
           {{"cid", "c_1"},
            {"texto", ""},
            {"mencoes", Json::array({"b0b00000000000000000000000000002"})},
            {"anexos", Json::array({{{"id", "*"}, {"nome", "clipboard.png"}, {"tipo", "image/png"}}})}}}},
         {{"nova", "/id"}}},
        {"ana@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "  "}, {"mencoes", Json::array()}, {"anexos", Json::array()}, {"cid", "c_2"}},
         400,
         erroDoTipo("mensagem_vazia")},
        {"ana@lumora.local",
         "POST",
         kSala + u"/presenca"_s,
         {{"digitando", false}, {"estado", "digitando"}},
         200,
         {{"ok", true}}},
        // A task made from a message keeps the room and the message.
        {"ana@lumora.local",
         "POST",
         kTime + u"/tarefas"_s,
         {{"titulo", "Comprar café"},
          {"sala_id", "5a1a0000000000000000000000000001"},
          {"mensagem_id", "{nova}"}},
         200,
         {{"titulo", "Comprar café"},
          {"sala_id", "5a1a0000000000000000000000000001"},
          {"mensagem_id", "{nova}"}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/mensagem/{nova}/denunciar"_s,
         {{"motivo", "Spam"}},
         200,
         {{"ok", true}}},
        {"carla@lumora.local",
         "POST",
         kEq + u"/mensagem/{nova}/reacao"_s,
         {{"emoji", "👍"}},
         403,
         erroDoTipo("sem_acesso")},
    });
}

TEST_F(ContaSimuladaRotas, SalasMensagensLeiturasEAcoes) {
    seguir({
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"sala",
           {{"id", "5a1a0000000000000000000000000001"},
            {"tipo", "canal"},
            {"nome", "geral"},
            {"equipe_nome", "Equipe Aurora"},
            {"nao_lidas", 1},
            {"meu_papel_equipe", "membro"}}},
          {"mensagens", Json::array({{{"texto", "Bom dia"}, {"autor_nome", "Ana"}, {"ordem", 1}}})},
          {"completo", true},
          {"seq", "*"}}},
        {"carla@lumora.local", "GET", kSala, {}, 403, erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "GET",
         kEq + u"/sala/ffffffffffffffffffffffffffffffff"_s,
         {},
         404,
         erroDoTipo("sala_nao_encontrada")},
        {"bruno@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "  "}},
         400,
         erroDoTipo("mensagem_vazia")},
        {"bruno@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "Oi, Ana"}, {"cid", "c1"}, {"mencoes", Json::array()}},
         200,
         {{"id", "*"}, {"ordem", 2}},
         {{"msg", "/id"}}},
        // The same client id again is the same message.
        {"bruno@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "Oi, Ana"}, {"cid", "c1"}},
         200,
         {{"id", "{msg}"}}},
        {"ana@lumora.local",
         "GET",
         kEq + u"/caixa?desde=0&espera=0"_s,
         {},
         200,
         {{"conversas", "*"}, {"nao_lidas", 1}, {"convites", Json::array()}}},
        {"ana@lumora.local", "POST", kSala + u"/vista"_s, {{"ordem", 99}}, 200, {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"leituras", {{"a11ce000000000000000000000000001", {{"vista", 2}}}}},
          {"vistas", {{"a11ce000000000000000000000000001", 2}}}}},
        {"ana@lumora.local",
         "POST",
         kSala + u"/presenca"_s,
         {{"digitando", true}, {"estado", "gravando"}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"presenca", Json::array({{{"id", "a11ce000000000000000000000000001"},
                                     {"digitando", true},
                                     {"estado", "gravando"},
                                     {"nome", "Ana"},
                                     {"digitando_por", 6}}})}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/mensagem/{msg}/reacao"_s,
         {{"emoji", "👍"}},
         200,
         {{"mensagem", {{"reacoes", {{"👍", Json::array({"a11ce000000000000000000000000001"})}}}}}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/mensagem/{msg}/fixar"_s,
         {{"fixada", true}},
         200,
         {{"mensagem", {{"extra", {{"fixada", true}}}}}}},
        {"ana@lumora.local",
         "DELETE",
         kEq + u"/mensagem/{msg}"_s,
         Json::object(),
         200,
         {{"mensagem", {{"apagada", true}}}}},
        {"bruno@lumora.local", "POST", kSala + u"/prefs"_s, {{"silenciar_horas", 8}}, 200, {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kEq + u"/e0e00000000000000000000000000001/salas"_s,
         {},
         200,
         {{"data", Json::array({{{"id", "5a1a0000000000000000000000000001"}, {"silenciada", true}},
                                {{"id", "5a1a0000000000000000000000000002"},
                                 {"tipo", "ia"},
                                 {"onde", "pc"},
                                 {"host_id", "a11ce000000000000000000000000001"}}})}}},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "canal"}, {"nome", "avisos"}},
         403,
         erroDoTipo("sem_permissao")},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "grupo"},
          {"nome", "Fotos"},
          {"membros", Json::array({"a11ce000000000000000000000000001"})}},
         200,
         {{"id", "*"}, {"sala", {{"tipo", "grupo"}, {"total_pessoas", 2}}}}},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "direta"}, {"com", "a11ce000000000000000000000000001"}},
         200,
         {{"id", "*"}},
         {{"direta", "/id"}}},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "direta"}, {"com", "a11ce000000000000000000000000001"}},
         200,
         {{"id", "{direta}"}}},
        {"ana@lumora.local",
         "GET",
         kEq + u"/sala/{direta}/pessoas"_s,
         {},
         200,
         {{"tipo", "direta"},
          {"pessoas", Json::array({{{"id", "b0b00000000000000000000000000002"}},
                                   {{"id", "a11ce000000000000000000000000001"}}})}}},
        {"ana@lumora.local",
         "GET",
         kEq + u"/conhecidos"_s,
         {},
         200,
         {{"data", Json::array({{{"nome", "Bruno"}}})}}},
    });
}

TEST_F(ContaSimuladaRotas, UmaFilaPorSalaDeIaComAVezDeUmPedidoPorVezEOFimTomadoUmaVez) {
    seguir({
        {"ana@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Pergunta da Ana"}, {"cid", "ca"}, {"executor", "cliente"}},
         200,
         {{"id", "*"}, {"fila_id", "*"}},
         {{"filaA", "/fila_id"}, {"promptA", "/id"}}},
        {"bruno@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Pergunta do Bruno"}, {"cid", "cb"}, {"executor", "cliente"}},
         200,
         {{"fila_id", "*"}},
         {{"filaB", "/fila_id"}}},
        // Bruno sees both waiting, in order; a queued prompt is marked so.
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"fila",
           Json::array({{{"id", "{filaA}"}, {"estado", "na_fila"}, {"posicao", 1}, {"autor_nome", "Ana"}},
                        {{"id", "{filaB}"}, {"estado", "na_fila"}, {"posicao", 2}}})},
          {"mensagens", Json::array({{{"id", "{promptA}"}, {"estado", "na_fila"}, {"tipo", "prompt"}},
                                     {{"estado", "na_fila"}}})}}},
        // Only the sender asks for its turn; the second in line waits.
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         403,
         erroDoTipo("fila_de_outra_pessoa")},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaB}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "na_fila"}, {"posicao", 2}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 20}},
         200,
         {{"vez", true}, {"estado", "rodando"}, {"resposta_id", "*"}},
         {{"respostaA", "/resposta_id"}}},
        // Asked again while it is answered, the turn is not given twice.
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "rodando"}, {"resposta_id", "{respostaA}"}}},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaB}/pulso"_s,
         {{"texto", "x"}},
         409,
         erroDoTipo("fila_sem_vez")},
        {"bruno@lumora.local", "DELETE", kEq + u"/fila/{filaA}"_s, {}, 403, erroDoTipo("sem_acesso")},
        {"ana@lumora.local", "DELETE", kEq + u"/fila/{filaA}"_s, {}, 409, erroDoTipo("fila_rodando")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/pulso"_s,
         {{"texto", "Escrevendo"}, {"extra", {{"modelo", "Lumora"}}}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"fila", Json::array({{{"id", "{filaA}"}, {"estado", "rodando"}, {"resposta_id", "{respostaA}"}},
                                {{"id", "{filaB}"}, {"posicao", 1}}})},
          {"mensagens", Json::array({{{"id", "{promptA}"}, {"estado", "ok"}},
                                     {{"estado", "na_fila"}},
                                     {{"id", "{respostaA}"},
                                      {"tipo", "ia"},
                                      {"estado", "escrevendo"},
                                      {"texto", "Escrevendo"}}})}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "aGVsbG8="}, {"sha256", "0000"}, {"tipo", "image/png"}, {"nome", "a.png"}},
         400,
         erroDoTipo("midia_invalida")},
        // A medium is what its bytes are: a raster image under its own type, a plain name,
        // never sensitive, at most 4 MiB.
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "aGVsbG8="},
          {"sha256", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
          {"tipo", "image/png"},
          {"nome", "a.png"},
          {"sensivel", false}},
         400,
         erroDoTipo("midia_invalida")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "iVBORw0KGgpoZWxsbw=="},
          {"sha256", "0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"},
          {"tipo", "image/jpeg"},
          {"nome", "a.jpg"},
          {"sensivel", false}},
         400,
         erroDoTipo("midia_invalida")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "iVBORw0KGgpoZWxsbw=="},
          {"sha256", "0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"},
          {"tipo", "image/png"},
          {"nome", "../a.png"},
          {"sensivel", false}},
         400,
         erroDoTipo("midia_invalida")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "iVBORw0KGgpoZWxsbw=="},
          {"sha256", "0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"},
          {"tipo", "image/png"},
          {"nome", "a.png"},
          {"sensivel", true}},
         400,
         erroDoTipo("midia_invalida")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64",
           QByteArray("\x89PNG\r\n\x1a\n" + QByteArray(4 * 1024 * 1024, 'p')).toBase64().toStdString()},
          {"sha256",
           QCryptographicHash::hash(QByteArray("\x89PNG\r\n\x1a\n" + QByteArray(4 * 1024 * 1024, 'p')),
                                    QCryptographicHash::Sha256)
               .toHex()
               .toStdString()},
          {"tipo", "image/png"},
          {"nome", "a.png"},
          {"sensivel", false}},
         413,
         erroDoTipo("midia_grande")},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "iVBORw0KGgpoZWxsbw=="},
          {"sha256", "0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"},
          {"tipo", "image/png"},
          {"nome", "a.png"},
          {"sensivel", false}},
         403,
         erroDoTipo("fila_de_outra_pessoa")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/midia"_s,
         {{"base64", "iVBORw0KGgpoZWxsbw=="},
          {"sha256", "0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"},
          {"tipo", "image/png"},
          {"nome", "a.png"},
          {"sensivel", false}},
         200,
         {{"fonte", "/zu/equipe/sala/5a1a0000000000000000000000000002/"
                    "anexo?id=0e8754cfeb908584f7a2f2ccd08e37fda8d3d540cbaf2e16ac559c7ea59a7151"}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/fim"_s,
         {{"texto", "Resposta final"}, {"extra", {{"modelo", "Lumora"}}}, {"tokens", 42}},
         200,
         {{"ok", true}}},
        // A retry of the end is answered and changes nothing.
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/fim"_s,
         {{"texto", "Outra"}, {"extra", Json::object()}, {"tokens", 1}},
         200,
         {{"ok", true}, {"repetido", true}}},
        {"ana@lumora.local", "DELETE", kEq + u"/fila/{filaA}"_s, {}, 404, erroDoTipo("fila_nao_encontrada")},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaB}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", true}, {"resposta_id", "*"}}},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaB}/fim"_s,
         {{"texto", ""}, {"sem_cota", true}, {"extra", Json::object()}, {"tokens", 0}, {"erro", "Sem cota"}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"fila", Json::array()},
          {"mensagens",
           Json::array(
               {{{"estado", "ok"}},
                {{"estado", "recusado"}, {"texto", "Pergunta do Bruno"}},
                {{"id", "{respostaA}"}, {"estado", "ok"}, {"texto", "Resposta final"}, {"tokens", 42}},
                {{"tipo", "ia"}, {"apagada", true}}})}}},
    });
    EXPECT_EQ(conta->equipes.finsRecebidos.value(guardados.value(u"filaA"_s)), 2);
}

// A turn whose desktop went quiet is given again, to the same answer: a stale claim and the
// late desktop's end still make one answer, taken once. The room's queue can be paused by the
// control route (the server's own policy) and says so to the waiting request.
TEST_F(ContaSimuladaRotas, UmaVezVenceDadaDeNovoAoMesmoPedidoEUmaRespostaSo) {
    const auto pausar = [this](bool pausada) {
        return pedir(QString(), "POST", u"/_controle/equipes/sala"_s,
                     {{"sala", "5a1a0000000000000000000000000002"}, {"pausada", pausada}},
                     {{"X-Lumora-Controle", "controle-do-teste"}});
    };
    EXPECT_EQ(pedir(QString(), "POST", u"/_controle/equipes/sala"_s,
                    {{"sala", "nao-existe"}, {"pausada", true}}, {{"X-Lumora-Controle", "controle-do-teste"}})
                  .status,
              404);
    EXPECT_EQ(pedir(QString(), "POST", u"/_controle/equipes/sala"_s,
                    {{"sala", "5a1a0000000000000000000000000002"}},
                    {{"X-Lumora-Controle", "controle-do-teste"}})
                  .status,
              400);
    ASSERT_EQ(pausar(true).status, 200);
    seguir({
        {"ana@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Pergunta da Ana"}, {"cid", "ca"}, {"executor", "cliente"}},
         200,
         {{"fila_id", "*"}},
         {{"filaA", "/fila_id"}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "pausada"}, {"posicao", 1}}},
    });
    ASSERT_EQ(pausar(false).status, 200);
    seguir({
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", true}, {"estado", "rodando"}, {"resposta_id", "*"}},
         {{"respostaA", "/resposta_id"}}},
    });
    // No pulse for longer than the turn holds: the turn is given again, to the same answer.
    relogio::RelogioManual::atual()->avancar((conta->equipes.validadeDaVezSeg + 1) * 1000);
    seguir({
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", true}, {"estado", "rodando"}, {"resposta_id", "{respostaA}"}}},
        // While the new holder pulses, asking again gives nothing.
        {"ana@lumora.local", "POST", kEq + u"/fila/{filaA}/pulso"_s, Json::object(), 200, {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "rodando"}, {"resposta_id", "{respostaA}"}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/fim"_s,
         {{"texto", "Resposta"}, {"extra", Json::object()}, {"tokens", 3}},
         200,
         {{"ok", true}}},
        // The stale holder's late pulse and end change nothing.
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/pulso"_s,
         {{"texto", "Outra"}, {"extra", Json::object()}},
         409,
         erroDoTipo("fila_sem_vez")},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/fim"_s,
         {{"texto", "Outra"}, {"extra", Json::object()}, {"tokens", 1}},
         200,
         {{"ok", true}, {"repetido", true}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{filaA}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "concluido"}}},
    });
    int respostas = 0;
    for (const Json& m : conta->equipes.mensagensDe(u"5a1a0000000000000000000000000002"_s))
        if (m.value("tipo", Json()) == "ia" &&
            m.value("pedido_id", Json()) == json::js(guardados.value(u"filaA"_s))) {
            ++respostas;
            EXPECT_EQ(m.value("texto", Json()), "Resposta");
        }
    EXPECT_EQ(respostas, 1);
}

TEST_F(ContaSimuladaRotas, QuemSaiDaEquipeDeixaDeReceberEEnviar) {
    seguir({
        {"bruno@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Antes"}, {"cid", "b1"}, {"executor", "cliente"}},
         200,
         {{"fila_id", "*"}},
         {{"filaB", "/fila_id"}}},
        {"bruno@lumora.local",
         "DELETE",
         kTime + u"/membros/a11ce000000000000000000000000001"_s,
         {},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "DELETE",
         kTime + u"/membros/b0b00000000000000000000000000002"_s,
         {},
         200,
         {{"membros", Json::array({{{"user_id", "a11ce000000000000000000000000001"}}})}}},
        {"bruno@lumora.local", "GET", kIa + u"?desde=0&espera=0"_s, {}, 403, erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Depois"}, {"cid", "b2"}},
         403,
         erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{filaB}/vez"_s,
         {{"espera", 0}},
         403,
         erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "GET",
         kEq + u"/caixa?desde=0&espera=0"_s,
         {},
         200,
         {{"conversas", Json::array()}}},
        {"bruno@lumora.local", "GET", kEq + u"/acesso"_s, {}, 200, {{"equipes", Json::array()}}},
        // The request Bruno left waiting is no longer in Ana's queue, nor his prompt among its messages.
        {"ana@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0"_s,
         {},
         200,
         {{"fila", Json::array()},
          {"mensagens", Json::array({{{"texto", "Antes"}, {"estado", "cancelado"}}})}}},
    });
}

TEST_F(ContaSimuladaRotas, SalasCriadasPelosQuatroTiposEAutorQueNaoSeForja) {
    seguir({
        // "IA da equipe" in the direct drop-down.
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "direta"}, {"com", "ia"}},
         200,
         {{"id", "*"}, {"sala", {{"tipo", "direta"}, {"nome", "IA da equipe"}}}}},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "direta"}, {"com", "ffffffffffffffffffffffffffffffff"}},
         404,
         erroDoTipo("membro_nao_encontrado")},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "grupo"}, {"nome", "   "}, {"membros", Json::array({"a11ce000000000000000000000000001"})}},
         400,
         erroDoTipo("sala_nome")},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "grupo"},
          {"nome", "Vitrine"},
          {"membros", Json::array({"a11ce000000000000000000000000001"})}},
         200,
         {{"id", "*"}, {"sala", {{"tipo", "grupo"}, {"nome", "Vitrine"}, {"total_pessoas", 2}}}}},
        // A channel takes the right the team gives (admins by default).
        {"bruno@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "canal"}, {"nome", "avisos"}},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "canal"}, {"nome", "  avisos  "}},
         200,
         {{"id", "*"}, {"sala", {{"tipo", "canal"}, {"nome", "avisos"}}}}},
        {"ana@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "ia"}, {"titulo", "Campanha"}},
         200,
         {{"id", "*"}, {"sala", {{"tipo", "ia"}, {"nome", "Campanha"}}}}},
        {"carla@lumora.local",
         "POST",
         kTime + u"/salas"_s,
         {{"tipo", "direta"}, {"com", "ia"}},
         403,
         erroDoTipo("fora_da_equipe")},
        // A body that claims another author, or another's client id, changes nothing of who wrote it.
        {"bruno@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "Assinado por outra"},
          {"cid", "c-da-ana"},
          {"autor_id", "a11ce000000000000000000000000001"},
          {"autor_nome", "Ana"}},
         200,
         {{"mensagem",
           {{"autor_id", "b0b00000000000000000000000000002"},
            {"autor_nome", "Bruno"},
            {"cid", "c-da-ana"}}}}},
        {"ana@lumora.local",
         "POST",
         kSala + u"/mensagens"_s,
         {{"texto", "A minha de verdade"}, {"cid", "c-da-ana"}},
         200,
         {{"mensagem", {{"autor_id", "a11ce000000000000000000000000001"}, {"texto", "A minha de verdade"}}}}},
        {"ana@lumora.local", "POST", kSala + u"/vista"_s, {{"ordem", 3}}, 200, {{"ok", true}}},
        {"bruno@lumora.local", "POST", kIa + u"/vista"_s, {{"ordem", 1}}, 200, {{"ok", true}}},
        {"carla@lumora.local", "POST", kSala + u"/vista"_s, {{"ordem", 1}}, 403, erroDoTipo("sem_acesso")},
    });
}

TEST_F(ContaSimuladaRotas, SinapsesRevisoesRelatoriosRotinasEConversa) {
    conta->dadosDe(u"ana@lumora.local"_s)->relatorios[u"sin-1"_s] = {
        Json{{"id", "r1"}, {"titulo", "Dia"}, {"texto", "ok"}, {"quando", 1}},
        Json{{"id", "r2"}, {"titulo", "Noite"}, {"texto", "ok"}, {"quando", 2}}};
    Json vinteEUm = Json::array();
    for (int i = 0; i < 21; ++i)
        vinteEUm.push_back(Json{{"titulo", "t"}});
    Json cinquentaEUma = Json::array();
    for (int i = 0; i < 51; ++i)
        cinquentaEUma.push_back(Json{{"papel", "user"}, {"texto", "oi"}});
    seguir({
        {"ana@lumora.local",
         "GET",
         u"/v1/zu/sinapses"_s,
         {},
         200,
         {{"sinapses", Json::array({{{"id", "sin-1"}, {"revisao", 3}}})},
          {"preferencias", {{"revisao", 0}}},
          {"relatorios_no_chat", false}}},
        {"bruno@lumora.local", "GET", u"/v1/zu/sinapses"_s, {}, 200, {{"sinapses", Json::array()}}},
        {"ana@lumora.local", "POST", u"/v1/zu/sinapses"_s, {{"nome", " "}}, 400, erroDoTipo("sinapses_nome")},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses"_s,
         {{"nome", "Nuvem"}, {"primeira", false}, {"aparencia", {{"tipo", "cor"}}}, {"fuso", -180}},
         200,
         {{"sinapse", {{"nome", "Nuvem"}, {"estado", "ativa"}, {"revisao", 1}}}}},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/sin-1"_s,
         {{"nome", "Bit 2"}, {"revisao", 2}, {"fuso", -180}},
         409,
         erroDoTipo("sinapses_revisao")},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/sin-1"_s,
         {{"nome", "Bit 2"}, {"revisao", 3}, {"fuso", -180}},
         200,
         {{"sinapse", {{"nome", "Bit 2"}, {"revisao", 4}}}}},
        // The time zone alone needs no revision and raises none.
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/sin-1"_s,
         {{"fuso", -120}},
         200,
         {{"sinapse", {{"revisao", 4}, {"fuso", -120}}}}},
        // Goals and routines closed on a computer go back with the revision and the offset.
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/sin-1"_s,
         {{"objetivos", Json::array({{{"id", "o1"}, {"texto", "Ler"}, {"feito", true}}})},
          {"rotinas", Json::array({{{"id", "rot-1"}, {"titulo", "Agenda"}},
                                   {{"id", "missao_o1"}, {"titulo", "Missão"}, {"ativa", false}}})},
          {"revisao", 4},
          {"fuso", -120}},
         200,
         {{"sinapse",
           {{"revisao", 5},
            {"objetivos", Json::array({{{"id", "o1"}, {"feito", true}}})},
            {"rotinas", Json::array({{{"id", "rot-1"}}, {{"id", "missao_o1"}, {"ativa", false}}})}}}}},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/preferencias"_s,
         {{"escolhida", "sin-1"}, {"revisao", 0}},
         200,
         {{"preferencias", {{"escolhida", "sin-1"}, {"revisao", 1}}}}},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/preferencias"_s,
         {{"escolhida", "x"}, {"revisao", 0}},
         409,
         erroDoTipo("sinapses_revisao")},
        {"ana@lumora.local", "POST", u"/v1/zu/sinapses/sin-1/rotinas/rot-1/agora"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/rotinas/rot-9/agora"_s,
         {},
         404,
         erroDoTipo("sinapses_rotina")},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/atividade"_s,
         {{"itens", vinteEUm}},
         400,
         erroDoTipo("sinapses_atividade")},
        {"ana@lumora.local",
         "GET",
         u"/v1/zu/sinapses/sin-1/relatorios"_s,
         {},
         200,
         {{"relatorios", Json::array({{{"id", "r1"}}, {{"id", "r2"}}})}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/relatorios/confirmar"_s,
         {{"ids", Json::array({"r1"})}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         u"/v1/zu/sinapses/sin-1/relatorios"_s,
         {},
         200,
         {{"relatorios", Json::array({{{"id", "r2"}}})}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"}},
         200,
         {{"sinapse", {{"id", "sin-1"}, {"conversa_id", "conv-9"}}}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"}, {"mensagens", cinquentaEUma}},
         400,
         erroDoTipo("sinapses_importacao")},
        // Imported items land in the account's conversation of that client id; one sent again
        // replaces itself, and an item without its fields or of another role is refused.
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"},
          {"mensagens",
           Json::array({{{"id", "sinapse-legado-1"}, {"papel", "user"}, {"texto", "oi"}, {"quando", 10}},
                        {{"id", "sinapse-legado-2"},
                         {"papel", "assistant"},
                         {"texto", "olá"},
                         {"tem_anexos", true},
                         {"quando", 11}}})}},
         200,
         {{"conversa_remota", "srv-conv-9"}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"},
          {"mensagens",
           Json::array(
               {{{"id", "sinapse-legado-1"}, {"papel", "user"}, {"texto", "oi de novo"}, {"quando", 10}}})}},
         200,
         {{"conversa_remota", "srv-conv-9"}}},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"},
          {"mensagens", Json::array({{{"id", "s-3"}, {"papel", "system"}, {"texto", "x"}, {"quando", 1}}})}},
         400,
         erroDoTipo("sinapses_importacao")},
        {"ana@lumora.local",
         "POST",
         u"/v1/zu/sinapses/sin-1/conversa"_s,
         {{"conversa_id", "conv-9"}, {"mensagens", Json::array({{{"id", "s-4"}, {"papel", "user"}}})}},
         400,
         erroDoTipo("sinapses_importacao")},
        {"ana@lumora.local", "DELETE", u"/v1/zu/sinapses/sin-1"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "PATCH",
         u"/v1/zu/sinapses/sin-1"_s,
         {{"fuso", 0}},
         404,
         erroDoTipo("sinapses_nao_encontrada")},
    });
    EXPECT_EQ(conta->dadosDe(u"ana@lumora.local"_s)->rotinasPedidas.value(u"sin-1"_s),
              QStringList{u"rot-1"_s});
    apoio::DadosDaConta& ana = *conta->dadosDe(u"ana@lumora.local"_s);
    ASSERT_EQ(ana.mensagensImportadas.value(u"sin-1"_s).size(), 2);
    EXPECT_EQ(ana.mensagensImportadas.value(u"sin-1"_s)[0]["texto"], "oi de novo");
    const Json& importada = ana.conversa(u"srv-conv-9"_s);
    EXPECT_EQ(importada["client_id"], "conv-9");
    ASSERT_EQ(importada["messages"].size(), 2);
    EXPECT_EQ(
        importada["messages"][1],
        (Json{{"id", "sinapse-legado-2"}, {"role", "assistant"}, {"content", "olá"}, {"created_at", 11}}));
}

// ---- Long polls

TEST_F(ContaSimuladaRotas, LongasEsperasRespondemQuandoAlgoMudaEAntesDoTempo) {
    struct Espera {
        const char* nome;
        QString caminho;
    };
    for (const Espera& e : {Espera{"inbox", kEq + u"/caixa"_s}, Espera{"room", kSala}}) {
        SCOPED_TRACE(e.nome);
        const qint64 seq = pedir(u"bruno@lumora.local"_s, "GET", kEq + u"/caixa?desde=0&espera=0"_s)
                               .json()["seq"]
                               .get<qint64>();
        QNetworkRequest r(
            QUrl(conta->servidor.url() + e.caminho + u"?desde="_s + QString::number(seq) + u"&espera=25"_s));
        r.setRawHeader("Authorization", "Bearer chave-bruno");
        QNetworkReply* resposta = rede.get(r);
        // Nothing changed: the poll is held (the manual clock does not move).
        apoio::girarAte([] { return false; }, 200);
        EXPECT_FALSE(resposta->isFinished());
        // Ana writes in the channel: the held poll answers at once with it.
        pedir(u"ana@lumora.local"_s, "POST", kSala + u"/mensagens"_s,
              Json{{"texto", "Novidade"}, {"cid", e.nome}});
        ASSERT_TRUE(apoio::girarAte([&] { return resposta->isFinished(); }, 20'000));
        const Json j = json::tentarLer(resposta->readAll()).value_or(Json());
        EXPECT_GT(j.value("seq", Json(0)).get<qint64>(), seq);
        EXPECT_TRUE(json::bytes(j).contains("Novidade")) << json::bytes(j).toStdString();
        resposta->deleteLater();
    }
    // A turn's poll: held while another request answers, given when it ends.
    const Json a = pedir(u"ana@lumora.local"_s, "POST", kIa + u"/mensagens"_s, Json{{"texto", "A"}}).json();
    const Json b = pedir(u"bruno@lumora.local"_s, "POST", kIa + u"/mensagens"_s, Json{{"texto", "B"}}).json();
    const QString filaA = json::qs(a["fila_id"]);
    const QString filaB = json::qs(b["fila_id"]);
    ASSERT_EQ(pedir(u"ana@lumora.local"_s, "POST", kEq + u"/fila/"_s + filaA + u"/vez"_s, Json{{"espera", 0}})
                  .json()["vez"],
              true);
    QNetworkRequest r(QUrl(conta->servidor.url() + kEq + u"/fila/"_s + filaB + u"/vez"_s));
    r.setRawHeader("Authorization", "Bearer chave-bruno");
    QNetworkReply* vez = rede.sendCustomRequest(r, "POST", json::bytes(Json{{"espera", 20}}));
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(vez->isFinished());
    pedir(u"ana@lumora.local"_s, "POST", kEq + u"/fila/"_s + filaA + u"/fim"_s,
          Json{{"texto", "ok"}, {"extra", Json::object()}});
    ASSERT_TRUE(apoio::girarAte([&] { return vez->isFinished(); }, 20'000));
    EXPECT_EQ(json::tentarLer(vez->readAll()).value_or(Json())["vez"], true);
    vez->deleteLater();
    // With nothing to wait for, the time is up: the answer says where the request stands.
    const Json c = pedir(u"ana@lumora.local"_s, "POST", kIa + u"/mensagens"_s, Json{{"texto", "C"}}).json();
    QNetworkRequest rc(QUrl(conta->servidor.url() + kEq + u"/fila/"_s + json::qs(c["fila_id"]) + u"/vez"_s));
    rc.setRawHeader("Authorization", "Bearer chave-ana");
    QNetworkReply* espera = rede.sendCustomRequest(rc, "POST", json::bytes(Json{{"espera", 20}}));
    apoio::girarAte([] { return false; }, 100);
    relogio::RelogioManual::atual()->avancar(20'001);
    ASSERT_TRUE(apoio::girarAte([&] { return espera->isFinished(); }, 20'000));
    EXPECT_EQ(json::tentarLer(espera->readAll()).value_or(Json()),
              (Json{{"vez", false}, {"estado", "na_fila"}, {"posicao", 1}, {"resposta_id", ""}}));
    espera->deleteLater();
}

TEST_F(ContaSimuladaRotas, FilaDeMensagensSeguraAteChegarEDepoisEntregaTudoJunto) {
    conta->dadosDe(u"ana@lumora.local"_s)->mensagens.esperaDaFilaMs = 25'000;
    QNetworkRequest r(QUrl(conta->servidor.url() + kMsg + u"/fila?aparelho=pc&versao=-1&espera=25"_s));
    r.setRawHeader("Authorization", "Bearer chave-ana");
    QNetworkReply* poll = rede.sendCustomRequest(r, "GET");
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(poll->isFinished());
    // Three events that arrive together, through the control route: one batch carries them all.
    const Json evento{{"t", "msg"}, {"conta", "whatsapp:1"}, {"conversa", "55"}};
    const Resposta posto =
        pedir(QString(), "POST", u"/_controle/mensagens/evento"_s,
              Json{{"conta", "ana@lumora.local"}, {"eventos", Json::array({evento, evento, evento})}},
              {{"X-Lumora-Controle", "controle-do-teste"}});
    EXPECT_EQ(posto.status, 200);
    EXPECT_EQ(posto.json()["ids"].size(), 3u);
    ASSERT_TRUE(apoio::girarAte([&] { return poll->isFinished(); }, 20'000));
    const Json lote = json::tentarLer(poll->readAll()).value_or(Json());
    EXPECT_EQ(lote.value("eventos", Json::array()).size(), 3u) << lote.dump();
    poll->deleteLater();
}

// ---- Scripted failures and the control routes

TEST_F(ContaSimuladaRotas, HabilidadesListamELigamSoAsDisponiveisDaPropriaConta) {
    const QString k = u"/v1/zu/skills"_s;
    seguir({
        {"ana@lumora.local", "GET", k, Json(), 200,
         Json{{"data", Json::array({Json{{"id", "internet"}, {"ligada", false}},
                                    Json{{"id", "audio"}, {"motivo", "Só no plano Equipe"}}})}}},
        // Another account sees its own catalogue, not Ana's.
        {"bruno@lumora.local", "GET", k, Json(), 200, Json{{"data", Json::array()}}},
        {"bruno@lumora.local", "POST", k, Json{{"id", "internet"}, {"ligar", true}}, 404, Json()},
        {"ana@lumora.local", "POST", k, Json{{"id", "internet"}, {"ligar", true}}, 200,
         Json{{"data", Json::array({Json{{"id", "internet"}, {"ligada", true}}, Json{{"id", "audio"}}})}}},
        {"ana@lumora.local", "GET", k, Json(), 200,
         Json{{"data", Json::array({Json{{"id", "internet"}, {"ligada", true}}, Json{{"id", "audio"}}})}}},
        {"ana@lumora.local", "POST", k, Json{{"id", "audio"}, {"ligar", true}}, 403, erroDoTipo("forbidden")},
        {"ana@lumora.local", "POST", k, Json{{"id", "nenhuma"}, {"ligar", true}}, 404, Json()},
        {"ana@lumora.local", "POST", k, Json{{"id", "internet"}, {"ligar", "sim"}}, 400, Json()},
        {"ana@lumora.local", "POST", k, Json{{"id", "internet"}}, 400, Json()},
        {"ana@lumora.local", "POST", k, Json{{"id", "internet"}, {"ligar", false}, {"extra", 1}}, 400,
         Json()},
        {"", "GET", k, Json(), 401, Json()},
    });
    const Json* audio = nullptr;
    for (const Json& h : conta->dadosDe(u"a11ce000000000000000000000000001"_s)->habilidades)
        if (h.value("id", Json()) == "audio") audio = &h;
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->value("ligada", Json()), Json(false));
}

// A use is counted per account and per resource; any other body is refused.
TEST_F(ContaSimuladaRotas, UsosDeRecursoContamSoNaPropriaConta) {
    const QString k = u"/v1/zu/uso"_s;
    seguir({
        {"ana@lumora.local", "POST", k, Json{{"recurso", "loja_instalou"}}, 200, Json{{"ok", true}}},
        {"ana@lumora.local", "POST", k, Json{{"recurso", "loja_instalou"}}, 200, Json{{"ok", true}}},
        {"bruno@lumora.local", "POST", k, Json{{"recurso", "comando_salvo"}}, 200, Json{{"ok", true}}},
        {"ana@lumora.local", "POST", k, Json{{"recurso", ""}}, 400, Json()},
        {"ana@lumora.local", "POST", k, Json{{"recurso", 3}}, 400, Json()},
        {"ana@lumora.local", "POST", k, Json{{"recurso", "x"}, {"extra", 1}}, 400, Json()},
        {"ana@lumora.local", "POST", k, Json::array(), 400, Json()},
        {"", "POST", k, Json{{"recurso", "loja_instalou"}}, 401, Json()},
    });
    const auto usos = [this](const QString& id) { return conta->dadosDe(id)->usosDeRecurso; };
    EXPECT_EQ(usos(u"a11ce000000000000000000000000001"_s), (QHash<QString, int>{{u"loja_instalou"_s, 2}}));
    EXPECT_EQ(usos(u"b0b00000000000000000000000000002"_s).value(u"loja_instalou"_s), 0);
}

TEST_F(ContaSimuladaRotas, FalhasRoteirizadasChegamATodaFamilia) {
    struct Caso {
        const char* rota;
        QByteArray metodo;
        QString caminho;
    };
    // One route of each family, the cloud SSH key route among them (outside "/v1/zu").
    const std::vector<Caso> casos = {{"conversations", "GET", u"/v1/zu/conversations"_s},
                                     {"memories", "GET", u"/v1/zu/memories"_s},
                                     {"cloud ssh", "GET", u"/ssh-nuvem/chave?conexao_id=x"_s},
                                     {"inbox", "GET", kMsg + u"/"_s},
                                     {"website chats", "GET", kMsg + u"/site"_s},
                                     {"prompt queues", "GET", u"/v1/zu/prompt-queues"_s},
                                     {"teams", "GET", kEq + u"/acesso"_s},
                                     {"companions", "GET", u"/v1/zu/sinapses"_s},
                                     {"skills", "GET", u"/v1/zu/skills"_s},
                                     {"uso", "POST", u"/v1/zu/uso"_s},
                                     {"connections", "GET", u"/v1/zu/google"_s},
                                     {"connectors", "GET", u"/v1/zu/conectores"_s},
                                     {"models", "GET", u"/v1/models"_s}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rota);
        const QString semConsulta = c.caminho.section(u'?', 0, 0);
        conta->falhar(c.metodo, semConsulta, {503}, R"({"error":{"type":"fora","message":"fora do ar"}})");
        const Resposta r = pedir(u"ana@lumora.local"_s, c.metodo, c.caminho);
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.json()["error"]["type"], "fora");
        // Only once.
        EXPECT_NE(pedir(u"ana@lumora.local"_s, c.metodo, c.caminho).status, 503);
    }
    // The kinds of failure, through the control route as the program's tests script them.
    struct Tipo {
        const char* nome;
        Json falha;
        std::function<void(const Resposta&)> conferir;
    };
    const std::vector<Tipo> tipos = {
        {"a cut connection", Json{{"cortar", true}},
         [](const Resposta& r) {
             // The head came, the promised body did not.
             EXPECT_EQ(r.erro, QNetworkReply::RemoteHostClosedError);
             EXPECT_LT(r.corpo.size(), 1024);
         }},
        {"a malformed body", Json{{"malformado", true}, {"status", 200}},
         [](const Resposta& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_FALSE(json::tentarLer(r.corpo).has_value());
         }},
        {"an oversized body", Json{{"gigante", 3 * 1024 * 1024}, {"status", 200}},
         [](const Resposta& r) {
             EXPECT_GE(r.corpo.size(), 3 * 1024 * 1024);
             EXPECT_FALSE(json::tentarLer(r.corpo).has_value());
         }},
        {"a status with its body", Json{{"status", 429}, {"corpo", {{"error", {{"type", "limite"}}}}}},
         [](const Resposta& r) {
             EXPECT_EQ(r.status, 429);
             EXPECT_EQ(r.json()["error"]["type"], "limite");
         }},
    };
    // A POST: an HTTP client sends a GET again by itself when a kept-alive connection closes.
    const Json bloqueio{{"user_id", "b0b00000000000000000000000000002"}, {"bloquear", false}};
    for (const Tipo& t : tipos) {
        SCOPED_TRACE(t.nome);
        Json corpo = t.falha;
        corpo["metodo"] = "POST";
        corpo["caminho"] = json::js(kEq + u"/bloqueio"_s);
        ASSERT_EQ(pedir(QString(), "POST", u"/_controle/falha"_s, corpo,
                        {{"X-Lumora-Controle", "controle-do-teste"}})
                      .status,
                  200);
        t.conferir(pedir(u"ana@lumora.local"_s, "POST", kEq + u"/bloqueio"_s, bloqueio));
        EXPECT_EQ(pedir(u"ana@lumora.local"_s, "POST", kEq + u"/bloqueio"_s, bloqueio).status, 200);
    }
    // A delay holds the normal answer on the clock.
    conta->falharAssim("GET", kEq + u"/acesso"_s, apoio::Falha{0, {}, 5'000});
    QNetworkRequest r(QUrl(conta->servidor.url() + kEq + u"/acesso"_s));
    r.setRawHeader("Authorization", "Bearer chave-ana");
    QNetworkReply* lenta = rede.get(r);
    apoio::girarAte([] { return false; }, 200);
    EXPECT_FALSE(lenta->isFinished());
    relogio::RelogioManual::atual()->avancar(5'001);
    ASSERT_TRUE(apoio::girarAte([&] { return lenta->isFinished(); }, 20'000));
    EXPECT_EQ(lenta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    lenta->deleteLater();
    // The control routes refuse a wrong key as if they were not there.
    EXPECT_EQ(
        pedir(QString(), "GET", u"/_controle/estado"_s, Json(), {{"X-Lumora-Controle", "outra"}}).status,
        404);
}

TEST_F(ContaSimuladaRotas, EstadoGuardadoNaPastaVoltaNoProximoInicio) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(conta->guardarEm(pasta.path()));
    ASSERT_EQ(
        pedir(u"bruno@lumora.local"_s, "POST", kSala + u"/mensagens"_s, Json{{"texto", "Guardada"}}).status,
        200);
    ASSERT_EQ(
        pedir(u"ana@lumora.local"_s, "POST", u"/v1/zu/memories"_s, Json{{"texto", "Gosta de chá"}}).status,
        201);
    conta.reset();
    conta = std::make_unique<apoio::ContaSimulada>();
    conta->exigirChave = true;
    ASSERT_TRUE(conta->guardarEm(pasta.path()));
    const Json sala = pedir(u"ana@lumora.local"_s, "GET", kSala + u"?desde=0&espera=0"_s).json();
    EXPECT_TRUE(json::bytes(sala).contains("Guardada")) << sala.dump();
    EXPECT_EQ(pedir(u"ana@lumora.local"_s, "GET", u"/v1/zu/memories"_s).json()["data"][0]["texto"],
              "Gosta de chá");
    // The ids made after the restart do not collide with those made before it.
    const Json nova =
        pedir(u"bruno@lumora.local"_s, "POST", kSala + u"/mensagens"_s, Json{{"texto", "Depois"}}).json();
    int iguais = 0;
    for (const Json& m : sala["mensagens"])
        iguais += m["id"] == nova["id"];
    EXPECT_EQ(iguais, 0);
}

TEST_F(ContaSimuladaRotas, FotosDaEquipeSoComChaveEPeloNome) {
    conta->equipes.fotos.insert(u"ana.png"_s, QByteArray("\x89PNG-da-ana"));
    seguir({
        {"ana@lumora.local", "GET", kEq + u"/foto/nada.png"_s, {}, 404, erroDoTipo("foto_nao_encontrada")},
        {"chave-inventada", "GET", kEq + u"/foto/ana.png"_s, {}, 401, erroDoTipo("nao_autorizado")},
        {"ana@lumora.local", "POST", kEq + u"/foto/ana.png"_s, {}, 404, {}},
    });
    const Resposta r = pedir(u"bruno@lumora.local"_s, "GET", kEq + u"/foto/ana.png"_s);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, QByteArray("\x89PNG-da-ana"));
}

} // namespace

// What the team settings page sends, each refused to whoever the team does not let do it.
TEST_F(ContaSimuladaRotas, GestaoDaEquipeSoPeloPapelDeQuemPede) {
    seguir({
        {"bruno@lumora.local", "GET", kTime + u"/convites"_s, {}, 403, erroDoTipo("sem_permissao")},
        {"bruno@lumora.local",
         "PATCH",
         kTime,
         {{"permissoes", {{"cria_canal", "todos"}}}},
         403,
         erroDoTipo("sem_permissao")},
        {"bruno@lumora.local", "DELETE", kTime, {}, 403, erroDoTipo("so_dono")},
        {"bruno@lumora.local",
         "DELETE",
         kTime + u"/membros/a11ce000000000000000000000000001"_s,
         {},
         403,
         erroDoTipo("sem_permissao")},
        {"carla@lumora.local", "PATCH", kTime, {{"silenciar_horas", 8}}, 403, erroDoTipo("fora_da_equipe")},
        // Muting is anyone's own, and comes back in the detail.
        {"bruno@lumora.local",
         "PATCH",
         kTime,
         {{"silenciar_horas", 8}},
         200,
         {{"silenciada", true}, {"silenciada_ate", 1'767'225'600 + 8 * 3600}}},
        {"bruno@lumora.local", "PATCH", kTime, {{"silenciar_horas", -1}}, 200, {{"silenciada_ate", -1}}},
        {"ana@lumora.local", "GET", kTime, {}, 200, {{"silenciada", false}}},
        // Blocking is the viewer's, under the team family.
        {"bruno@lumora.local",
         "POST",
         kEq + u"/bloqueio"_s,
         {{"user_id", "a11ce000000000000000000000000001"}, {"bloquear", true}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kTime,
         {},
         200,
         {{"bloqueados", Json::array({"a11ce000000000000000000000000001"})}}},
        // Invitations: created, sent again and cancelled by an admin only.
        {"ana@lumora.local",
         "POST",
         kTime + u"/convites"_s,
         {{"email", "carla@lumora.local"}, {"papel", "membro"}},
         200,
         {{"id", "*"}},
         {{"convite", "/id"}}},
        {"bruno@lumora.local",
         "POST",
         kTime + u"/convites/{convite}/reenviar"_s,
         {},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local", "POST", kTime + u"/convites/{convite}/reenviar"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", kTime + u"/convites/{convite}"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "DELETE",
         kTime + u"/convites/{convite}"_s,
         {},
         404,
         erroDoTipo("convite_nao_encontrado")},
        // The owner alone in the team may leave; the team goes with them. Bruno leaves first.
        {"bruno@lumora.local", "POST", kTime + u"/sair"_s, {}, 200, {{"ok", true}}},
        {"bruno@lumora.local", "GET", kTime, {}, 403, erroDoTipo("fora_da_equipe")},
        {"ana@lumora.local", "DELETE", kTime, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "GET", kTime, {}, 404, erroDoTipo("equipe_nao_encontrada")},
    });
}

// The owner takes a shared AI chat out of sharing: only who manages the room may, the answer is
// the room's whole history with the sharing off and the notice, and the room takes no prompt
// from then on.
TEST_F(ContaSimuladaRotas, TirarDoCompartilhamentoSoPeloDonoEAConversaParaDeReceber) {
    // Two messages: the newest one alone is not the whole history.
    conta->equipes.mensagemNaSala(u"5a1a0000000000000000000000000002"_s,
                                  u"a11ce000000000000000000000000001"_s, u"Primeira"_s);
    conta->equipes.mensagemNaSala(u"5a1a0000000000000000000000000002"_s,
                                  u"b0b00000000000000000000000000002"_s, u"Segunda"_s);
    seguir({
        // Shared, the guest's access check (one message) answers.
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"completo", false}, {"mensagens", Json::array({{{"texto", "Segunda"}}})}}},
        {"bruno@lumora.local", "POST", kIa + u"/tirar"_s, Json::object(), 403, erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "POST",
         kIa + u"/tirar"_s,
         Json::object(),
         200,
         {{"completo", true}, {"sala", {{"compartilhamento_ativo", false}}}}},
        // The owner still reads the whole history, its end notice last.
        {"ana@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"completo", true},
          {"sala", {{"compartilhamento_ativo", false}, {"sou_dono_conversa", true}}},
          {"mensagens",
           Json::array({{{"texto", "Primeira"}},
                        {{"texto", "Segunda"}},
                        {{"tipo", "sistema"}, {"texto", "Ana parou de compartilhar esta conversa."}}})}}},
        // Everybody else loses it at once: the room refuses him and leaves his inbox.
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=1"_s,
         {},
         403,
         erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         403,
         erroDoTipo("sem_acesso")},
        {"bruno@lumora.local",
         "GET",
         kEq + u"/caixa?desde=0&espera=0"_s,
         {},
         200,
         {{"conversas", Json::array({{{"id", "5a1a0000000000000000000000000001"}}})}}},
        {"ana@lumora.local",
         "POST",
         kIa + u"/mensagens"_s,
         {{"texto", "Ainda está aí?"}, {"cid", "c1"}, {"executor", "cliente"}},
         409,
         erroDoTipo("compartilhamento_encerrado")},
    });
    const QList<Json>& mensagens = conta->equipes.mensagensDe(u"5a1a0000000000000000000000000002"_s);
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_EQ(mensagens.last().value("tipo", Json()), "sistema");
    EXPECT_EQ(mensagens.last().value("texto", Json()), "Ana parou de compartilhar esta conversa.");
}

TEST_F(ContaSimuladaRotas, AtendenteEAtendimentoConferemPapelCorpoEChegamAQuemVeACaixa) {
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    apoio::DadosDaConta* ana = conta->dadosDe(u"ana@lumora.local"_s);
    ASSERT_TRUE(bruno && ana);
    ana->mensagens.atendente = Json{{"agentes", Json::array()}};
    bruno->mensagens.atendente = Json{{"agentes", Json::array()}};
    const Json retrato{{"config", {{"equipes", {{{"id", "t1"}}}}, {"csat_canais", {"whatsapp"}}}},
                       {"respostas", {{{"id", "r1"}, {"atalho", "oi"}}}},
                       {"macros", {{{"id", "m1"}}}},
                       {"etiquetas", {{{"id", "vip"}}}},
                       {"conversas", Json::array()}};
    ana->mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
    bruno->mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
    const qsizetype filaDoBruno = bruno->mensagens.fila.size();
    const QString conversa = kMsg + u"/atendente/conta/whatsapp:1/conversa/a%2Fb"_s;
    const QString cs = kMsg + u"/atendimento/conta/whatsapp:1"_s;
    const QString chave = u"0123456789abcdef01234567"_s;
    seguir({
        {"ana@lumora.local",
         "PUT",
         kMsg + u"/atendente/padrao"_s,
         {{"modo", "sugerir"}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/atendente/padrao"_s,
         {{"modo", "sugerir"}},
         405,
         erroDoTipo("metodo")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/atendente/agentes"_s,
         {{"tom", "leve"}},
         400,
         erroDoTipo("atendente_corpo")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/atendente/agentes"_s,
         {{"nome", "Bia"}},
         200,
         {{"id", "*"}, {"nome", "Bia"}},
         {{u"agente"_s, "/id"}}},
        {"ana@lumora.local",
         "PATCH",
         kMsg + u"/atendente/agentes/{agente}"_s,
         {{"nome", "Bia 2"}, {"id", "outro"}},
         200,
         {{"id", "{agente}"}, {"nome", "Bia 2"}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/atendente/agentes/{agente}/aprendizados"_s,
         {{"texto", "Abrimos às 9"}, {"conta", "whatsapp:1"}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local", "DELETE", kMsg + u"/atendente/agentes/{agente}"_s, {}, 404, Json()},
        {"ana@lumora.local", "DELETE", kMsg + u"/atendente/agentes/{agente}"_s, {}, 200, {{"ok", true}}},
        {"bruno@lumora.local",
         "PUT",
         kMsg + u"/atendente/conta/whatsapp:1"_s,
         {{"modo", "automatico"}},
         403,
         erroDoTipo("atendente_papel")},
        {"ana@lumora.local",
         "PUT",
         kMsg + u"/atendente/conta/whatsapp:1"_s,
         {{"modo", "automatico"}},
         200,
         {{"ok", true}}},
        {"carla@lumora.local", "PUT", conversa + u"/modo"_s, {{"modo", "desligado"}}, 404, Json()},
        {"ana@lumora.local",
         "PUT",
         conversa + u"/modo"_s,
         {{"modo", "tudo"}},
         400,
         erroDoTipo("atendente_modo")},
        {"ana@lumora.local", "PUT", conversa + u"/modo"_s, {{"modo", "desligado"}}, 200, Json::object()},
        {"bruno@lumora.local", "POST", conversa + u"/assumir"_s, {}, 200, {{"ok", true}}},
        // The inbox's configuration Ana set is the one Bruno reads too.
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/atendente"_s,
         {},
         200,
         {{"conversas",
           {{"whatsapp:1",
             {{"a/b", {{"modo", "desligado"}, {"precisa", {{"motivo", "manual"}, {"em", "*"}}}}}}}}},
          {"contas", {{"whatsapp:1", {{"config", {{"modo", "automatico"}}}}}}}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente"_s,
         {},
         200,
         {{"padrao", {{"modo", "sugerir"}}},
          {"agentes", Json::array()},
          {"contas", {{"whatsapp:1", {{"config", {{"modo", "automatico"}}}}}}}}},
        // The customer-service layer.
        {"carla@lumora.local", "GET", cs, {}, 404, Json()},
        {"ana@lumora.local", "GET", cs, {}, 200, {{"pode_administrar", true}, {"conversas", Json::array()}}},
        {"bruno@lumora.local", "GET", cs, {}, 200, {{"pode_administrar", false}}},
        {"bruno@lumora.local", "POST", cs + u"/conversa/5511/abrir"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         cs,
         {},
         200,
         {{"conversas",
           {{{"id", "5511"},
             {"estado", "aberta"},
             {"prioridade", "normal"},
             {"etiquetas", Json::array()}}}}}},
        {"ana@lumora.local",
         "PATCH",
         cs + u"/conversa/5511"_s,
         {{"prioridade", "maxima"}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "PATCH",
         cs + u"/conversa/5511"_s,
         {{"etiquetas", {"outra"}}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "PATCH",
         cs + u"/conversa/5511"_s,
         {{"estado", "adiada"}, {"adiar_ate", 1767312000}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         cs,
         {},
         200,
         {{"conversas", {{{"id", "5511"}, {"estado", "adiada"}, {"adiada", true}}}}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/conversa/5511/resposta"_s,
         {{"id", "r1"}, {"chave", "ABC"}},
         404,
         erroDoTipo("atendimento_recurso")},
        {"ana@lumora.local",
         "POST",
         cs + u"/conversa/5511/resposta"_s,
         {{"id", "r1"}, {"chave", json::js(chave)}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/conversa/5511/resposta"_s,
         {{"id", "r1"}, {"chave", json::js(chave)}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/conversa/5511/distribuir"_s,
         {{"equipe", "t9"}},
         404,
         erroDoTipo("atendimento_equipe")},
        {"ana@lumora.local", "POST", cs + u"/conversa/5511/csat"_s, {}, 200, {{"ok", true}}},
        {"bruno@lumora.local",
         "POST",
         cs + u"/consentimentos"_s,
         {{"contato", "5511"},
          {"finalidade", "campanha_whatsapp"},
          {"fonte", "loja"},
          {"evidencia", "ata 1"},
          {"consentido", true}},
         403,
         erroDoTipo("atendimento_papel")},
        {"ana@lumora.local",
         "POST",
         cs + u"/consentimentos"_s,
         {{"contato", "5511"},
          {"finalidade", "campanha_whatsapp"},
          {"fonte", json::js(QString(121, u'x'))},
          {"evidencia", ""},
          {"consentido", false}},
         422,
         erroDoTipo("atendimento_consentimento")},
        {"ana@lumora.local",
         "POST",
         cs + u"/consentimentos"_s,
         {{"contato", "5511"},
          {"finalidade", "campanha_whatsapp"},
          {"fonte", ""},
          {"evidencia", ""},
          {"consentido", false}},
         200,
         {{"ok", true}}},
    });
    // The same attempt key is applied once; the mode and the take-over reached Bruno's queue.
    EXPECT_EQ(ana->mensagens.recursosAplicados, 1);
    EXPECT_EQ(ana->mensagens.consentimentos.size(), 1);
    EXPECT_EQ(bruno->mensagens.fila.size(), filaDoBruno + 1);
}

TEST_F(ContaSimuladaRotas, AgenteTestaListaFerramentasLigaServidoresSoHttpsEEditaAprendizados) {
    apoio::DadosDaConta* ana = conta->dadosDe(u"ana@lumora.local"_s);
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(ana && bruno);
    ana->mensagens.atendente = Json{{"agentes", Json::array()}};
    bruno->mensagens.atendente = Json{{"agentes", Json::array()}};
    ana->mensagens.catalogoDosConectores =
        Json{{{"slug", "crm"}, {"ferramentas", {{{"nome", "crm__listar"}}}}}};
    ana->mensagens.servidoresMcp.insert(
        u"https://estoque.exemplo"_s,
        Json{{"ferramentas", {{{"nome", "ver"}, {"leitura", true}}, {{"nome", "baixar"}}}}});
    ana->mensagens.respostaDoTeste = Json{{"acao", "passar"}, {"motivo", "nao_sei"}};
    ana->mensagens.relatoriosDoAtendente.insert(u"30"_s, Json{{"conversas", 3}});
    ana->mensagens.relatoriosDoAtendente.insert(QString(), Json{{"conversas", 1}});
    const QString ag = kMsg + u"/atendente/agentes/{agente}"_s;
    seguir({
        {"ana@lumora.local",
         "POST",
         kMsg + u"/atendente/agentes"_s,
         {{"nome", "Bia"}},
         200,
         {{"id", "*"}},
         {{u"agente"_s, "/id"}}},
        {"ana@lumora.local",
         "POST",
         ag + u"/testar"_s,
         {{"pergunta", ""}},
         200,
         {{"acao", "passar"}, {"motivo", "nao_sei"}}},
        {"ana@lumora.local",
         "POST",
         ag + u"/testar"_s,
         {{"texto", "oi"}},
         400,
         erroDoTipo("atendente_corpo")},
        {"bruno@lumora.local", "POST", ag + u"/testar"_s, {{"pergunta", "oi"}}, 404, Json()},
        {"ana@lumora.local",
         "GET",
         ag + u"/ferramentas"_s,
         {},
         200,
         {{"proprios", Json::array()}, {"conectores", {{{"slug", "crm"}}}}}},
        // A token never goes to a plain address.
        {"ana@lumora.local",
         "POST",
         ag + u"/mcp"_s,
         {{"url", "http://estoque.exemplo"}, {"token", "t"}, {"nome", "Estoque"}},
         400,
         erroDoTipo("atendente_mcp")},
        {"ana@lumora.local",
         "POST",
         ag + u"/mcp"_s,
         {{"url", "https://estoque.exemplo"}, {"nome", "Estoque"}},
         400,
         erroDoTipo("atendente_mcp")},
        {"ana@lumora.local",
         "POST",
         ag + u"/mcp"_s,
         {{"url", "https://estoque.exemplo"}, {"token", ""}, {"nome", "Estoque"}},
         200,
         {{"mcp", {{"id", "*"}, {"nome", "Estoque"}, {"url", "https://estoque.exemplo"}}}},
         {{u"mcp"_s, "/mcp/id"}}},
        {"ana@lumora.local",
         "POST",
         ag + u"/mcp"_s,
         {{"url", "https://fora.exemplo"}, {"token", ""}, {"nome", "Fora"}},
         200,
         {{"mcp", {{"id", "*"}}}},
         {{u"fora"_s, "/mcp/id"}}},
        // A read tool, or a tool the server does not list, cannot be released for writing.
        {"ana@lumora.local",
         "PATCH",
         ag + u"/mcp/{mcp}"_s,
         {{"escrita", {"ver"}}},
         422,
         erroDoTipo("atendente_mcp")},
        {"ana@lumora.local", "PATCH", ag + u"/mcp/{mcp}"_s, {{"escrita", {"baixar"}}}, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         ag + u"/ferramentas"_s,
         {},
         200,
         {{"proprios",
           {{{"id", "{mcp}"},
             {"escrita", {"baixar"}},
             {"ferramentas", {{{"nome", "ver"}}, {{"nome", "baixar"}}}}},
            {{"id", "{fora}"}, {"erro", "*"}, {"escrita", Json::array()}}}}}},
        {"ana@lumora.local", "DELETE", ag + u"/mcp/{fora}"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", ag + u"/mcp/{fora}"_s, {}, 404, Json()},
        {"ana@lumora.local",
         "POST",
         ag + u"/aprendizados"_s,
         {{"texto", "Abrimos às 9"}, {"conta", "whatsapp:1"}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente"_s,
         {},
         200,
         {{"agentes", {{{"aprendizados", {{{"id", "*"}, {"texto", "Abrimos às 9"}}}}}}}},
         {{u"ap"_s, "/agentes/0/aprendizados/0/id"}}},
        {"ana@lumora.local",
         "PATCH",
         ag + u"/aprendizados/{ap}"_s,
         {{"texto", ""}},
         400,
         erroDoTipo("atendente_corpo")},
        {"ana@lumora.local",
         "PATCH",
         ag + u"/aprendizados/{ap}"_s,
         {{"texto", "Abrimos às 8"}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente"_s,
         {},
         200,
         {{"agentes", {{{"aprendizados", {{{"texto", "Abrimos às 8"}}}}}}}}},
        {"ana@lumora.local", "DELETE", ag + u"/aprendizados/{ap}"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", ag + u"/aprendizados/{ap}"_s, {}, 404, Json()},
        // The messages report: only the period and the three filters.
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente/relatorio?dias=30&conta=whatsapp%3A1"_s,
         {},
         200,
         {{"conversas", 3}}},
        {"ana@lumora.local", "GET", kMsg + u"/atendente/relatorio?dias=7"_s, {}, 200, {{"conversas", 1}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente/relatorio?dias=15"_s,
         {},
         400,
         erroDoTipo("atendente_relatorio")},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/atendente/relatorio?dias=30&de=2026-01-01"_s,
         {},
         400,
         erroDoTipo("atendente_relatorio")},
        {"ana@lumora.local", "POST", kMsg + u"/atendente/relatorio?dias=30"_s, {}, 405, erroDoTipo("metodo")},
        {"ana@lumora.local", "GET", kMsg + u"/atendente/relatorio.xls?dias=30"_s, {}, 404, Json()},
    });
    ana->mensagens.relatoriosDoAtendente.clear();
    const auto pdf = pedir(u"ana@lumora.local"_s, "GET", kMsg + u"/atendente/relatorio.pdf?dias=90"_s);
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.corpo, ana->mensagens.arquivoDoRelatorio);
}

TEST_F(ContaSimuladaRotas, ConexoesPedemConsentimentoConferemCorposEMarcamAsHabilidades) {
    const QString ana = u"a11ce000000000000000000000000001"_s;
    apoio::DadosDaConta& d = *conta->dadosDe(ana);
    d.habilidades = {Json{{"id", "google_gmail"}}, Json{{"id", "whatsapp"}}, Json{{"id", "database_read"}}};
    d.conexoes.consultasPendentes.insert(u"google"_s, 1);
    d.conexoes.escoposDoGoogle = u"https://www.googleapis.com/auth/gmail.modify"_s;
    d.conexoes.conectores = {Json{{"slug", "a b/c"}, {"nome", "Planilhas"}, {"conectado", false}}};
    const QString url = u"https://contas.exemplo.test/autorizar"_s;
    seguir({
        {"ana@lumora.local", "GET", u"/v1/zu/google"_s, Json(), 200, Json{{"conectado", false}}},
        {"ana@lumora.local", "POST", u"/v1/zu/google/iniciar"_s, Json(), 200, Json{{"url", json::js(url)}}},
        // One poll still pending, then connected with the granted scopes.
        {"ana@lumora.local", "GET", u"/v1/zu/google"_s, Json(), 200, Json{{"conectado", false}}},
        {"ana@lumora.local", "GET", u"/v1/zu/google"_s, Json(), 200,
         Json{{"conectado", true}, {"escopos", "https://www.googleapis.com/auth/gmail.modify"}}},
        // Another account is not connected by Ana's consent.
        {"bruno@lumora.local", "GET", u"/v1/zu/google"_s, Json(), 200, Json{{"conectado", false}}},
        {"ana@lumora.local", "DELETE", u"/v1/zu/google"_s, Json(), 200, Json{{"ok", true}}},
        {"ana@lumora.local", "GET", u"/v1/zu/google"_s, Json(), 200, Json{{"conectado", false}}},
        // WhatsApp: exactly the three keys, in order; two numbers, one removed by its id.
        {"ana@lumora.local", "POST", u"/v1/zu/whatsapp"_s,
         Json{{"phone_number_id", "1"}, {"numero", "+55"}, {"token", "t"}}, 400, Json()},
        {"ana@lumora.local", "POST", u"/v1/zu/whatsapp"_s,
         Json{{"numero", "+5511900001111"}, {"phone_number_id", "111"}, {"token", "t"}}, 200,
         Json{{"ok", true}}},
        {"ana@lumora.local", "POST", u"/v1/zu/whatsapp"_s,
         Json{{"numero", "+5511900002222"}, {"phone_number_id", "222"}, {"token", "t"}}, 200,
         Json{{"ok", true}}},
        {"ana@lumora.local", "POST", u"/v1/zu/whatsapp"_s,
         Json{{"numero", ""}, {"phone_number_id", ""}, {"token", ""}}, 422, Json()},
        {"ana@lumora.local", "DELETE", u"/v1/zu/whatsapp?phone_number_id=999"_s, Json(), 404, Json()},
        {"ana@lumora.local", "DELETE", u"/v1/zu/whatsapp?phone_number_id=111"_s, Json(), 200,
         Json{{"ok", true}}},
        {"ana@lumora.local", "GET", u"/v1/zu/skills"_s, Json(), 200,
         Json{{"data", Json::array({Json{{"id", "google_gmail"}, {"conectado", false}},
                                    Json{{"id", "whatsapp"},
                                         {"conectado", true},
                                         {"numeros", Json::array({Json{{"phone_number_id", "222"},
                                                                       {"pista", "2222"}}})}},
                                    Json{{"id", "database_read"}}})}}},
        {"ana@lumora.local", "DELETE", u"/v1/zu/whatsapp"_s, Json(), 200, Json{{"ok", true}}},
        // Coexistence: its state is known only to the account that started it.
        {"ana@lumora.local", "POST", u"/v1/zu/whatsapp/coexistencia/iniciar"_s, Json(), 200,
         Json{{"url", json::js(url)}, {"state", "estado-1"}}},
        {"bruno@lumora.local", "GET", u"/v1/zu/whatsapp/coexistencia/status?state=estado-1"_s, Json(), 404,
         Json()},
        {"ana@lumora.local", "GET", u"/v1/zu/whatsapp/coexistencia/status?state=forjado"_s, Json(), 404,
         Json()},
        {"ana@lumora.local", "GET", u"/v1/zu/whatsapp/coexistencia/status?state=estado-1"_s, Json(), 200,
         Json{{"status", "done"}, {"result", {{"modo", "coexistencia"}}}}},
        // Database and mailbox: the keys in the server's order, typed right.
        {"ana@lumora.local", "POST", u"/v1/zu/database"_s,
         Json{{"engine", "mysql"},
              {"host", "db.x"},
              {"port", "3306"},
              {"database", "d"},
              {"username", "u"},
              {"password", "p"},
              {"ssl", true}},
         400, Json()},
        {"ana@lumora.local", "POST", u"/v1/zu/database"_s,
         Json{{"host", "db.x"},
              {"engine", "mysql"},
              {"port", 3306},
              {"database", "d"},
              {"username", "u"},
              {"password", "p"},
              {"ssl", true}},
         400, Json()},
        {"ana@lumora.local", "POST", u"/v1/zu/database"_s,
         Json{{"engine", "mysql"},
              {"host", "db.x"},
              {"port", 3306},
              {"database", "d"},
              {"username", "u"},
              {"password", "p"},
              {"ssl", true},
              {"label", "Loja"}},
         200, Json{{"ok", true}}},
        {"ana@lumora.local", "POST", u"/v1/zu/database"_s,
         Json{{"engine", "mysql"},
              {"host", ""},
              {"port", 3306},
              {"database", "d"},
              {"username", "u"},
              {"password", "p"},
              {"ssl", true}},
         422, erroDoTipo("banco_recusado")},
        {"ana@lumora.local", "DELETE", u"/v1/zu/database"_s, Json(), 200, Json{{"ok", true}}},
        {"ana@lumora.local", "POST", u"/v1/zu/email"_s,
         Json{{"email", "a@x"},
              {"username", "a@x"},
              {"password", "p"},
              {"imap_host", "i"},
              {"imap_port", 993},
              {"imap_security", "ssl"},
              {"smtp_host", "s"},
              {"smtp_port", 465},
              {"smtp_security", "starttls"}},
         200, Json{{"ok", true}}},
        {"ana@lumora.local", "POST", u"/v1/zu/email"_s, Json{{"email", "a@x"}}, 400, Json()},
        {"ana@lumora.local", "DELETE", u"/v1/zu/email"_s, Json(), 200, Json{{"ok", true}}},
        // Connectors: a slug travels as one encoded segment.
        {"ana@lumora.local", "GET", u"/v1/zu/conectores"_s, Json(), 200,
         Json{{"conectores", Json::array({Json{{"slug", "a b/c"}, {"conectado", false}}})}}},
        {"ana@lumora.local", "POST", u"/v1/zu/conectores/a%20b%2Fc/iniciar"_s, Json(), 200,
         Json{{"url", json::js(url + u"?c=a%20b%2Fc"_s)}}},
        {"ana@lumora.local", "POST", u"/v1/zu/conectores/a%20b/c/iniciar"_s, Json(), 404, Json()},
        {"ana@lumora.local", "GET", u"/v1/zu/conectores"_s, Json(), 200,
         Json{{"conectores", Json::array({Json{{"slug", "a b/c"}, {"conectado", true}}})}}},
        {"ana@lumora.local", "DELETE", u"/v1/zu/conectores/a%20b%2Fc"_s, Json(), 200, Json{{"ok", true}}},
        {"ana@lumora.local", "DELETE", u"/v1/zu/conectores/outro"_s, Json(), 404, Json()},
        {"", "GET", u"/v1/zu/google"_s, Json(), 401, Json()},
    });
    ASSERT_EQ(d.conexoes.bancosRecebidos.size(), 2);
    EXPECT_EQ(d.conexoes.bancosRecebidos[0].value("label", Json()), "Loja");
}

TEST_F(ContaSimuladaRotas, AtendimentoSemeadoPorCaixaVoltaDepoisDeGuardado) {
    const Json retrato{{"config", {{"equipes", Json::array()}, {"csat_canais", {"whatsapp"}}}},
                       {"respostas", {{{"id", "r1"}, {"atalho", "oi"}}}},
                       {"conversas", Json::array()}};
    Json semeada = semente();
    for (Json& c : semeada["contas"])
        if (c["email"] == "ana@lumora.local") c["atendimento"] = Json{{"whatsapp:1", retrato}};
    conta->semear(semeada);
    conta->exigirChave = true;
    const QString cs = kMsg + u"/atendimento/conta/whatsapp:1"_s;
    const Json lido = pedir(u"ana@lumora.local"_s, "GET", cs).json();
    EXPECT_EQ(lido["respostas"], retrato["respostas"]) << lido.dump();
    EXPECT_EQ(lido["pode_administrar"], true);
    ASSERT_EQ(pedir(u"ana@lumora.local"_s, "POST", cs + u"/conversa/c1/abrir"_s).status, 200);
    ASSERT_EQ(
        pedir(u"ana@lumora.local"_s, "PATCH", cs + u"/conversa/c1"_s, Json{{"estado", "resolvida"}}).status,
        200);

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(conta->guardarEm(pasta.path()));
    conta.reset();
    conta = std::make_unique<apoio::ContaSimulada>();
    conta->exigirChave = true;
    ASSERT_TRUE(conta->guardarEm(pasta.path()));
    const Json depois = pedir(u"ana@lumora.local"_s, "GET", cs).json();
    ASSERT_EQ(depois["conversas"].size(), 1u) << depois.dump();
    EXPECT_EQ(depois["conversas"][0]["estado"], "resolvida");
}

TEST_F(ContaSimuladaRotas, UmaSalaDizQuaisAcoesDeMensagemPermite) {
    seguir({
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"recursos_mensagens", Json::array({"responder", "reagir", "fixar", "encaminhar", "apagar"})}}},
    });
    (*conta->equipes.sala(u"5a1a0000000000000000000000000002"_s))["recursos_mensagens"] =
        Json::array({"responder"});
    seguir({
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"recursos_mensagens", Json::array({"responder"})}}},
    });
}

TEST_F(ContaSimuladaRotas, AcoesDaSalaSoPorQuemPodeEORegistroDizQuemPode) {
    seguir({
        // The record names the owner and who may stop a personal sharing (none in a team room).
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=2000"_s,
         {},
         200,
         {{"sala",
           {{"dono_conversa_nome", "Ana"},
            {"pode_parar_compartilhar", false},
            {"pode_gerenciar", false},
            {"sou_dono_conversa", false}}}}},
        {"bruno@lumora.local", "PATCH", kSala, {{"nome", "ab"}}, 403, erroDoTipo("sem_permissao")},
        {"ana@lumora.local", "PATCH", kSala, {{"nome", "ab"}}, 200, {{"nome", "ab"}}},
        {"bruno@lumora.local",
         "POST",
         kSala + u"/arquivar"_s,
         {{"arquivar", true}},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local", "POST", kIa + u"/arquivar"_s, {{"arquivar", true}}, 409, erroDoTipo("so_canal")},
        {"ana@lumora.local",
         "POST",
         kSala + u"/arquivar"_s,
         {{"arquivar", true}},
         200,
         {{"ok", true}, {"sala", {{"arquivada_sala", true}}}}},
        {"ana@lumora.local",
         "POST",
         kSala + u"/arquivar"_s,
         {{"arquivar", false}},
         200,
         {{"sala", {{"arquivada_sala", false}}}}},
        // This person's own pin, mute and archive, read back in her record only.
        {"bruno@lumora.local",
         "POST",
         kSala + u"/prefs"_s,
         {{"fixada", true}, {"silenciar_horas", -1}, {"arquivada", true}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"sala", {{"fixada", true}, {"silenciada", true}, {"arquivada", true}}}}},
        {"ana@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"sala", {{"fixada", false}, {"silenciada", false}, {"arquivada", false}}}}},
        {"bruno@lumora.local", "POST", kSala + u"/prefs"_s, {{"silenciar_horas", 0}}, 200, {{"ok", true}}},
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"sala", {{"silenciada", false}}}}},
        {"bruno@lumora.local", "DELETE", kSala, {}, 403, erroDoTipo("sem_permissao")},
        {"bruno@lumora.local", "POST", kIa + u"/sair"_s, {}, 200, {{"ok", true}, {"saiu", true}}},
        {"bruno@lumora.local", "GET", kIa, {}, 403, erroDoTipo("sem_acesso")},
        {"ana@lumora.local", "DELETE", kIa, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "GET", kIa, {}, 404, erroDoTipo("sala_nao_encontrada")},
    });
}

TEST_F(ContaSimuladaRotas, AFotoEADescricaoDaSalaSoPorQuemGerenciaEAFotoTemTipoETeto) {
    const std::string png = QByteArray("\x89PNG\r\n\x1a\nfoto").toBase64().toStdString();
    const std::string grande = QByteArray(4 * 1024 * 1024 + 1, 'x').toBase64().toStdString();
    seguir({
        {"bruno@lumora.local", "PATCH", kSala, {{"descricao", "x"}}, 403, erroDoTipo("sem_permissao")},
        {"bruno@lumora.local",
         "PATCH",
         kSala,
         {{"foto", {{"base64", png}, {"tipo", "image/png"}}}},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "PATCH",
         kSala,
         {{"descricao", "Vendas do mês"}},
         200,
         {{"descricao", "Vendas do mês"}}},
        {"ana@lumora.local", "PATCH", kSala, {{"descricao", ""}}, 200, {{"descricao", ""}}},
        {"ana@lumora.local",
         "PATCH",
         kSala,
         {{"foto", {{"base64", png}, {"tipo", "image/png"}}}},
         200,
         {{"foto_tipo", "image/png"}}},
        {"ana@lumora.local",
         "PATCH",
         kSala,
         {{"foto", {{"base64", png}, {"tipo", "text/html"}}}},
         400,
         erroDoTipo("foto_invalida")},
        {"ana@lumora.local",
         "PATCH",
         kSala,
         {{"foto", {{"base64", grande}, {"tipo", "image/jpeg"}}}},
         413,
         erroDoTipo("anexo_grande")},
        // The record the inbox and the panel read carries the photo's path.
        {"bruno@lumora.local",
         "GET",
         kSala + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"sala", {{"descricao", ""}, {"foto_tipo", "image/png"}}}}},
    });
    const Json sala = pedir(u"bruno@lumora.local"_s, "GET", kSala + u"?desde=0&espera=0&limite=1"_s).json();
    EXPECT_TRUE(json::formaDeTexto(sala["sala"]["foto"]).startsWith(u"/zu/equipe/foto/sala-"_s));
}

TEST_F(ContaSimuladaRotas, MensagensNotaInternaChegaAEquipeENuncaAoCliente) {
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(bruno);
    const qsizetype filaAntes = bruno->mensagens.fila.size();
    seguir({
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/nota"_s,
         {{"texto", "  "}},
         400,
         erroDoTipo("mensagens_corpo")},
        {"ana@lumora.local", "POST", kMsg + u"/conta/whatsapp:1/conversa/5511/nota"_s, Json::array({1}), 400,
         erroDoTipo("mensagens_corpo")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/conta/whatsapp:1/conversa/5511/nota"_s,
         {{"texto", "Cliente VIP, cuidado"}, {"aparelho", "pc-ana"}},
         200,
         {{"nota",
           {{"t", "nota"},
            {"conta", "whatsapp:1"},
            {"conversa", "5511"},
            {"texto", "Cliente VIP, cuidado"},
            {"interna", true},
            {"minha", true}}}}},
    });
    // Nothing went to the customer; the note reached the other person of the inbox, as theirs
    // to read and not as their own.
    EXPECT_TRUE(conta->mensagens.envios.isEmpty());
    ASSERT_EQ(conta->mensagens.notas.size(), 1);
    ASSERT_EQ(bruno->mensagens.fila.size(), filaAntes + 1);
    const Json evento = bruno->mensagens.fila.last().value("_evento", Json::object());
    EXPECT_EQ(evento.value("t", ""), "nota");
    EXPECT_EQ(evento.value("texto", ""), "Cliente VIP, cuidado");
    EXPECT_EQ(evento.value("minha", true), false);
    EXPECT_EQ(evento["por"].value("nome", ""), "Ana");
}

TEST_F(ContaSimuladaRotas, AcoesDoSiteConferemPapelRevisaoECorpoEChegamAQuemVeACaixa) {
    const Json site = {{"id", "site:w0000000000000001"}, {"canal", "site"}, {"papel", "dono"}};
    conta->mensagens.contas.push_back(site);
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(bruno);
    Json doBruno = site;
    doBruno["papel"] = "responder";
    bruno->mensagens.contas.push_back(doBruno);
    const qsizetype filaAntes = bruno->mensagens.fila.size();
    const QString acoes = kMsg + u"/site/conversas/acoes"_s;
    const auto alvo = [](const char* conversa, int revisao) {
        return Json{{"conta", "site:w0000000000000001"}, {"conversa", conversa}, {"revisao", revisao}};
    };
    seguir({
        // Malformed bodies, another account's inbox, a role that may not delete, a stale revision.
        {"ana@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-0"}, {"acao", "apagar"}, {"alvos", {alvo("v1", 3)}}},
         400,
         erroDoTipo("site_acao")},
        {"ana@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-0"}, {"acao", "arquivar"}, {"alvos", Json::array()}},
         400,
         erroDoTipo("site_acao")},
        {"ana@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-0"}, {"acao", "concluir"}, {"alvos", {alvo("v1", 3)}}},
         400,
         erroDoTipo("site_acao")},
        {"carla@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-0"}, {"acao", "arquivar"}, {"alvos", {alvo("v1", 3)}}},
         404,
         Json::object()},
        {"bruno@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-0"}, {"acao", "excluir"}, {"alvos", {alvo("v1", 3)}}},
         403,
         erroDoTipo("sem_permissao")},
        // Ana archives two; the answer names each at its next revision.
        {"ana@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-1"}, {"acao", "arquivar"}, {"alvos", {alvo("v1", 3), alvo("v2", 5)}}},
         200,
         {{"ok", true},
          {"eventos",
           {{{"t", "site_estado"},
             {"conversa", "v1"},
             {"revisao", 4},
             {"arquivada", true},
             {"excluida", false}},
            {{"t", "site_estado"},
             {"conversa", "v2"},
             {"revisao", 6},
             {"arquivada", true},
             {"excluida", false}}}}}},
        {"bruno@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-2"}, {"acao", "desarquivar"}, {"alvos", {alvo("v1", 3)}}},
         409,
         erroDoTipo("site_revisao")},
        // A deletion leaves seconds to undo it; the undo names only the operation.
        {"ana@lumora.local",
         "POST",
         acoes,
         {{"operacao", "op-3"}, {"acao", "excluir"}, {"alvos", {alvo("v1", 4)}}},
         200,
         {{"ok", true},
          {"desfazer_segundos", 8},
          {"eventos", {{{"conversa", "v1"}, {"exclusao_ate", "*"}}}}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/conversas/desfazer"_s,
         {{"operacao", "op-9"}},
         404,
         erroDoTipo("site_operacao")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/conversas/desfazer"_s,
         {{"operacao", "op-3"}, {"x", 1}},
         404,
         erroDoTipo("site_operacao")},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/conversas/desfazer"_s,
         {{"operacao", "op-3"}},
         200,
         {{"ok", true}, {"eventos", {{{"conversa", "v1"}, {"revisao", 6}, {"arquivada", true}}}}}},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/conversas/desfazer"_s,
         {{"operacao", "op-3"}},
         404,
         erroDoTipo("site_operacao")},
        // One conversation's own operations.
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/w0000000000000001/conversa/v2"_s,
         {{"acao", "voar"}},
         400,
         erroDoTipo("site_acao")},
        {"carla@lumora.local",
         "POST",
         kMsg + u"/site/w0000000000000001/conversa/v2"_s,
         {{"acao", "reabrir"}},
         404,
         Json::object()},
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site/w0000000000000001/conversa/v2"_s,
         {{"acao", "concluir"}, {"motivo", "resolvida"}},
         200,
         {{"ok", true}, {"conversa", {{"t", "site_estado"}, {"conversa", "v2"}, {"estado", "concluida"}}}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/site/w0000000000000001/transferencias"_s,
         Json(),
         200,
         {{"pessoas", Json::array()}}},
    });
    // Bruno, who sees the inbox, learned each new state through his queue.
    ASSERT_GE(bruno->mensagens.fila.size(), filaAntes + 5);
    const Json ultimo = bruno->mensagens.fila.last().value("_evento", Json::object());
    EXPECT_EQ(ultimo.value("t", ""), "site_estado");
    EXPECT_EQ(ultimo.value("estado", ""), "concluida");
    ASSERT_EQ(conta->mensagens.acoesDaConversaSite.size(), 1);
    EXPECT_EQ(conta->mensagens.acoesDaConversaSite.first()["corpo"],
              (Json{{"acao", "concluir"}, {"motivo", "resolvida"}}));
}

// The MCP events family: preferences per connection, subscriptions and scheduled reports, each
// account seeing only its own.
TEST_F(ContaSimuladaRotas, OsEventosMcpGuardamPreferenciasAssinaturasERelatoriosPorConta) {
    const QString kPref = u"/v1/zu/mcp-eventos/preferencias"_s;
    const QString kAss = u"/v1/zu/mcp-eventos/assinaturas"_s;
    const QString kRel = u"/v1/zu/mcp-relatorios"_s;
    const Json agenda{{"freq", "diaria"}, {"dias_semana", Json::array()}, {"hora", 9}, {"minuto", 0}};
    seguir({
        // No preferences yet: no content.
        {"ana@lumora.local", "GET", kPref + u"?conexao_slug=loja"_s, {}, 204, {}},
        {"ana@lumora.local", "GET", kPref, {}, 400, erroDoTipo("mcp_eventos_conexao")},
        {"ana@lumora.local", "PUT", kPref, Json{{"tipos_desligados", Json::array()}}, 400,
         erroDoTipo("mcp_eventos_conexao")},
        {"ana@lumora.local", "PUT", kPref, Json{{"conexao_slug", "loja"}, {"tipos_desligados", "x"}}, 400,
         erroDoTipo("mcp_eventos_preferencias")},
        {"ana@lumora.local",
         "PUT",
         kPref,
         Json{{"conexao_slug", "loja"},
              {"tipos_desligados", Json::array({"estoque"})},
              {"destinatarios", Json::array({"u-bia"})}},
         200,
         {{"tipos_desligados", Json::array({"estoque"})}}},
        {"ana@lumora.local",
         "GET",
         kPref + u"?conexao_slug=loja"_s,
         {},
         200,
         {{"conexao_slug", "loja"}, {"tipos_desligados", Json::array({"estoque"})}}},
        // Another connection and another account have none.
        {"ana@lumora.local", "GET", kPref + u"?conexao_slug=outra"_s, {}, 204, {}},
        {"bruno@lumora.local", "GET", kPref + u"?conexao_slug=loja"_s, {}, 204, {}},
        // Subscriptions: made with the types, listed, cancelled by id.
        {"ana@lumora.local", "POST", kAss, Json{{"conexao_slug", "loja"}, {"tipos", Json::array()}}, 400,
         erroDoTipo("mcp_eventos_assinatura")},
        {"ana@lumora.local",
         "POST",
         kAss,
         Json{{"conexao_slug", "loja"}, {"tipos", Json::array({"pedido"})}},
         200,
         {{"id", "*"}, {"estado", "ativa"}, {"url", "*"}, {"segredo", "*"}},
         {{u"assinatura"_s, "/id"}}},
        {"ana@lumora.local",
         "GET",
         kAss,
         {},
         200,
         {{"assinaturas", Json::array({{{"id", "{assinatura}"}, {"conexao_slug", "loja"}}})}}},
        {"bruno@lumora.local", "GET", kAss, {}, 200, {{"assinaturas", Json::array()}}},
        {"bruno@lumora.local", "DELETE", kAss, Json{{"id", "{assinatura}"}}, 404, {}},
        {"ana@lumora.local", "DELETE", kAss, Json{{"id", "{assinatura}"}}, 204, {}},
        {"ana@lumora.local", "DELETE", kAss, Json{{"id", "{assinatura}"}}, 404, {}},
        {"ana@lumora.local", "GET", kAss, {}, 200, {{"assinaturas", Json::array()}}},
        // Reports: created, edited, paused, resumed and removed; another account's id is unknown.
        {"ana@lumora.local", "POST", kRel, Json{{"conexao_slug", "loja"}, {"nome", "Vendas"}}, 400,
         erroDoTipo("mcp_relatorios_campos")},
        {"ana@lumora.local",
         "POST",
         kRel,
         Json{{"conexao_slug", "loja"},
              {"nome", "Vendas"},
              {"pedido", "o resumo"},
              {"agenda", agenda},
              {"fuso", "America/Sao_Paulo"}},
         200,
         {{"id", "*"}, {"estado", "ativa"}, {"conexao_slug", "loja"}},
         {{u"relatorio"_s, "/id"}}},
        {"ana@lumora.local",
         "PUT",
         kRel + u"/{relatorio}"_s,
         Json{{"nome", "Vendas do dia"}, {"pedido", "o resumo"}, {"agenda", agenda}, {"fuso", "UTC"}},
         200,
         {{"nome", "Vendas do dia"}, {"fuso", "UTC"}}},
        {"ana@lumora.local", "POST", kRel + u"/{relatorio}/pausar"_s, {}, 200, {{"estado", "pausada"}}},
        {"bruno@lumora.local", "POST", kRel + u"/{relatorio}/retomar"_s, {}, 404, {}},
        {"bruno@lumora.local", "GET", kRel, {}, 200, {{"relatorios", Json::array()}}},
        {"ana@lumora.local", "POST", kRel + u"/{relatorio}/retomar"_s, {}, 200, {{"estado", "ativa"}}},
        {"ana@lumora.local",
         "GET",
         kRel,
         {},
         200,
         {{"relatorios", Json::array({{{"id", "{relatorio}"}, {"nome", "Vendas do dia"}}})}}},
        {"ana@lumora.local", "DELETE", kRel + u"/{relatorio}"_s, {}, 204, {}},
        {"ana@lumora.local", "GET", kRel, {}, 200, {{"relatorios", Json::array()}}},
    });
}

TEST_F(ContaSimuladaRotas, AtendimentoDaCaixaGuardaRegistrosConfigAnexosECampanhasSoPorQuemAdministra) {
    apoio::DadosDaConta* ana = conta->dadosDe(u"ana@lumora.local"_s);
    apoio::DadosDaConta* bruno = conta->dadosDe(u"bruno@lumora.local"_s);
    ASSERT_TRUE(ana && bruno);
    bruno->mensagens.contas.push_back(
        Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "responder"}});
    const Json retrato{{"config", {{"fuso", "America/Sao_Paulo"}, {"limite_diario", 3}}},
                       {"empresas", {{{"id", "emp1"}, {"nome", "Matriz"}}}},
                       {"anexos", Json::array()},
                       {"respostas", Json::array()}};
    ana->mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
    bruno->mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
    ana->mensagens.destinatarios.insert(u"whatsapp:1"_s, Json{{{"id", "c1"}, {"nome", "Bia"}},
                                                              {{"id", "c2"}, {"nome", "Caio"}},
                                                              {{"id", "c3"}, {"nome", "Duda"}},
                                                              {{"id", "c4"}, {"nome", "Eva"}}});
    const QString cs = kMsg + u"/atendimento/conta/whatsapp:1"_s;
    const Json configBoa{
        {"idioma", "pt"},
        {"fuso", "America/Manaus"},
        {"horarios", {{"0", {{540, 1440}}}}},
        {"equipes",
         {{{"id", "e1"}, {"nome", " Vendas "}, {"membros", {{{"id", "u2"}, {"capacidade", 10}}}}}}},
        {"sla", {{"alta", {1800, 86400}}}},
        {"csat_canais", {"whatsapp"}},
        {"limite_diario", 3}};
    Json semIdioma = configBoa;
    semIdioma.erase("idioma");
    Json limiteAlto = configBoa;
    limiteAlto["limite_diario"] = 101;
    const auto campanha = [](const char* chave, Json contatos) {
        return Json{
            {"chave", chave}, {"modelo", "promo"}, {"idioma", "pt_BR"}, {"contatos", std::move(contatos)}};
    };
    const char* k1 = "0123456789abcdef01234567";
    const char* k2 = "abcdefabcdefabcdefabcdef";
    seguir({
        // Only whoever administers the inbox changes it; someone who only replies reads.
        {"bruno@lumora.local",
         "POST",
         cs + u"/respostas"_s,
         {{"nome", "Oi"}, {"atalho", "oi"}},
         403,
         erroDoTipo("atendimento_papel")},
        {"bruno@lumora.local", "GET", cs + u"/destinatarios"_s, {}, 403, erroDoTipo("atendimento_papel")},
        {"carla@lumora.local", "GET", cs + u"/relatorio"_s, {}, 404, Json()},
        {"ana@lumora.local",
         "POST",
         cs + u"/respostas"_s,
         {{"nome", "Oi"}, {"atalho", " "}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/respostas"_s,
         {{"nome", "Oi"}, {"atalho", "oi"}, {"anexos", {"nenhum"}}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/respostas"_s,
         {{"nome", "Oi"}, {"atalho", "oi"}},
         200,
         {{"id", "*"}},
         {{u"resposta"_s, "/id"}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/respostas"_s,
         {{"id", "outra"}, {"nome", "Oi"}, {"atalho", "oi"}},
         404,
         erroDoTipo("atendimento_recurso")},
        {"ana@lumora.local",
         "POST",
         cs + u"/macros"_s,
         {{"nome", "Fechar"}, {"acoes", {{{"tipo", "resolver"}}, {{"tipo", "etiquetar"}}}}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/macros"_s,
         {{"nome", "Fechar"}, {"acoes", {{{"tipo", "resolver"}}}}},
         200,
         {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/etiquetas"_s,
         {{"nome", "VIP"}, {"cor", "vermelho"}},
         422,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/artigos"_s,
         {{"nome", "Trocas"}, {"texto", ""}},
         422,
         erroDoTipo("atendimento_corpo")},
        // The configuration carries the language and stays within its limits.
        {"ana@lumora.local", "PUT", cs + u"/config"_s, semIdioma, 422, erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local", "PUT", cs + u"/config"_s, limiteAlto, 422, erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local", "PUT", cs + u"/config"_s, configBoa, 200, {{"ok", true}}},
        {"ana@lumora.local",
         "PUT",
         cs + u"/empresa"_s,
         {{"equipe", "emp9"}},
         404,
         erroDoTipo("atendimento_recurso")},
        {"ana@lumora.local",
         "PUT",
         cs + u"/empresa"_s,
         {{"equipe", "emp1"}, {"extra", 1}},
         400,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local", "PUT", cs + u"/empresa"_s, {{"equipe", "emp1"}}, 200, {{"ok", true}}},
        // The catalogue takes Base64 up to 5 MB and removes by id.
        {"ana@lumora.local",
         "POST",
         cs + u"/anexos"_s,
         {{"nome", "a.txt"}, {"tipo", "text/plain"}, {"dados", "@@@"}, {"uso", "resposta_pronta"}},
         400,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/anexos"_s,
         {{"nome", "a.txt"}, {"tipo", "text/plain"}, {"dados", "b2k="}, {"uso", "outro"}},
         400,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local",
         "POST",
         cs + u"/anexos"_s,
         {{"nome", "a.txt"}, {"tipo", "text/plain"}, {"dados", "b2k="}, {"uso", "resposta_pronta"}},
         200,
         {{"id", "*"}},
         {{u"anexo"_s, "/id"}}},
        {"ana@lumora.local", "DELETE", cs + u"/anexos/{anexo}"_s, {}, 200, {{"ok", true}}},
        {"ana@lumora.local", "DELETE", cs + u"/anexos/{anexo}"_s, {}, 404, Json()},
        // Campaigns: a well-formed key, opted-in recipients of a WhatsApp inbox, each key once,
        // and the daily limit.
        {"ana@lumora.local", "POST", cs + u"/campanhas"_s, campanha("curta", {"c1"}), 400,
         erroDoTipo("atendimento_corpo")},
        {"ana@lumora.local", "POST", cs + u"/campanhas"_s, campanha(k1, {"c1", "estranho"}), 409,
         erroDoTipo("atendimento_campanha_nao_autorizada")},
        {"ana@lumora.local", "POST", cs + u"/campanhas"_s, campanha(k1, {"c1", "c2"}), 200, {{"ok", true}}},
        {"ana@lumora.local",
         "POST",
         cs + u"/campanhas"_s,
         campanha(k1, {"c1", "c2"}),
         200,
         {{"ok", true}, {"repetida", true}}},
        {"ana@lumora.local", "POST", cs + u"/campanhas"_s, campanha(k2, {"c3", "c4"}), 429,
         erroDoTipo("atendimento_limite_diario")},
        {"ana@lumora.local",
         "GET",
         cs + u"/relatorio"_s,
         {},
         200,
         {{"campanhas", {{{"caixa", "whatsapp:1"}, {"campanha", k1}, {"estado", "enviado"}, {"total", 2}}}}}},
        // Everyone who sees the inbox reads the same layer afterwards.
        {"bruno@lumora.local",
         "GET",
         cs,
         {},
         200,
         {{"respostas", {{{"id", "{resposta}"}, {"nome", "Oi"}, {"atalho", "oi"}}}},
          {"macros", {{{"id", "*"}, {"nome", "Fechar"}}}},
          {"config", {{"fuso", "America/Manaus"}, {"limite_diario", 3}}},
          {"empresa", {{"nome", "Matriz"}}},
          {"anexos", Json::array()},
          {"pode_administrar", false}}},
    });
    ASSERT_EQ(ana->mensagens.campanhas.size(), 1);
    EXPECT_FALSE(bruno->mensagens.atendimento.value(u"whatsapp:1"_s)["config"].contains("idioma"));
}

// A shared AI chat's settings (mode, MCP servers, web, reasoning, model, where it runs) are the
// conversation's owner's alone: a member's change is refused and leaves the room as it was.
TEST_F(ContaSimuladaRotas, OsAjustesDaConversaDeIaSoPeloDonoDela) {
    const Json ajustes{{"mcps", Json::array({"busca"})}, {"web", "on"}, {"thinking", "high"}};
    seguir({
        {"bruno@lumora.local",
         "PATCH",
         kIa,
         {{"ajustes", {{"web", "off"}}}},
         403,
         erroDoTipo("sem_permissao")},
        {"bruno@lumora.local", "PATCH", kIa, {{"modo", "code"}}, 403, erroDoTipo("sem_permissao")},
        {"bruno@lumora.local",
         "PATCH",
         kIa,
         {{"modelo", "outro"}, {"onde", "nuvem"}},
         403,
         erroDoTipo("sem_permissao")},
        {"ana@lumora.local",
         "PATCH",
         kIa,
         {{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "Lumora Max"}},
         200,
         {{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "Lumora Max"}, {"onde", "pc"}}},
        // The member reads what the owner set, and nothing of his refused changes.
        {"bruno@lumora.local",
         "GET",
         kIa + u"?desde=0&espera=0&limite=1"_s,
         {},
         200,
         {{"sala", {{"modo", "chat"}, {"ajustes", ajustes}, {"modelo", "Lumora Max"}, {"onde", "pc"}}}}},
    });
}

// A room the owner moved to the account's cloud is answered by the server: a prompt sent without
// a desktop to answer it takes its turn there, in order, and its answer is in the room; a prompt
// its sender's desktop answers ("executor" "cliente") still gets its turn there, and a paused
// room answers nothing.
TEST_F(ContaSimuladaRotas, UmaSalaNaNuvemRespondeElaMesmaOQueNenhumComputadorResponde) {
    const QString mensagens = kIa + u"/mensagens"_s;
    const auto respostasA = [&](const QString& pergunta) {
        QStringList r;
        for (const Json& m : conta->equipes.mensagensDe(u"5a1a0000000000000000000000000002"_s))
            if (m.value("tipo", Json()) == "ia" &&
                json::formaDeTexto(m.value("texto", Json(""))).contains(pergunta))
                r << json::formaDeTexto(m["texto"]);
        return r;
    };
    seguir({
        // Still on Ana's computer: the prompt waits for a turn nobody takes here.
        {"bruno@lumora.local",
         "POST",
         mensagens,
         {{"texto", "Antes"}, {"cid", "c0"}},
         200,
         {{"fila_id", "*"}},
         {{"antes", "/fila_id"}}},
        {"ana@lumora.local", "PATCH", kIa, {{"onde", "nuvem"}}, 200, {{"onde", "nuvem"}}},
        {"bruno@lumora.local",
         "POST",
         mensagens,
         {{"texto", "Na nuvem"}, {"cid", "c1"}},
         200,
         {{"fila_id", "*"}},
         {{"nuvem", "/fila_id"}}},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{antes}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "concluido"}}},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{nuvem}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "concluido"}}},
        // The one her desktop answers: its turn comes to her.
        {"ana@lumora.local",
         "POST",
         mensagens,
         {{"texto", "Do meu pc"}, {"cid", "c2"}, {"executor", "cliente"}},
         200,
         {{"fila_id", "*"}},
         {{"cliente", "/fila_id"}}},
        {"ana@lumora.local",
         "POST",
         kEq + u"/fila/{cliente}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", true}, {"resposta_id", "*"}}},
    });
    EXPECT_EQ(respostasA(u"Antes"_s), QStringList{u"Resposta da conta local: Antes"_s});
    EXPECT_EQ(respostasA(u"Na nuvem"_s), QStringList{u"Resposta da conta local: Na nuvem"_s});
    EXPECT_TRUE(respostasA(u"Do meu pc"_s).isEmpty()) << "hers is answered by her desktop";
    // Paused, the cloud room answers nothing until it goes on.
    (*conta->equipes.sala(u"5a1a0000000000000000000000000002"_s))["pausada"] = true;
    for (Json& p : conta->equipes.pedidos)
        if (p.value("estado", Json()) == "rodando") p["estado"] = "concluido";
    seguir({
        {"bruno@lumora.local",
         "POST",
         mensagens,
         {{"texto", "Pausada"}, {"cid", "c3"}},
         200,
         {{"fila_id", "*"}},
         {{"pausada", "/fila_id"}}},
        {"bruno@lumora.local",
         "POST",
         kEq + u"/fila/{pausada}/vez"_s,
         {{"espera", 0}},
         200,
         {{"vez", false}, {"estado", "pausada"}}},
    });
    EXPECT_TRUE(respostasA(u"Pausada"_s).isEmpty());
}

TEST_F(ContaSimuladaRotas, ChatDoSiteCompartilhadoAtendeCadaUmPeloSeuPapel) {
    const char* bruno = "b0b00000000000000000000000000002";
    const QString site = kMsg + u"/site/{site}"_s;
    const QString pessoas = kMsg + u"/conta/site:{site}/pessoas"_s;
    const auto papelDoBruno = [&](const char* papel) -> Passo {
        return {"ana@lumora.local", "POST", pessoas, {{"user_id", bruno}, {"papel", papel}}, 200,
                {{"ok", true}}};
    };
    seguir({
        {"ana@lumora.local",
         "POST",
         kMsg + u"/site"_s,
         {{"nome", "Chat da loja"}, {"dominios", {"loja.example"}}},
         200,
         {{"id", "*"}},
         {{"site", "/id"}}},
        // Before the share Bruno reaches nothing of it.
        {"bruno@lumora.local", "GET", kMsg + u"/site"_s, {}, 200, {{"chats", Json::array()}}},
        {"bruno@lumora.local", "GET", site + u"/analytics"_s, {}, 404, {}},
    });
    conta->mensagens.analyticsDoSite.insert(guardados.value(u"site"_s), Json{{"atual", {{"conversas", 37}}}});
    seguir({
        papelDoBruno("responder"),
        // Shared as "responder": listed with the owner's record, its report read, his own
        // notifications kept apart from Ana's, and every change of the chat refused.
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/site"_s,
         {},
         200,
         {{"chats", Json::array({{{"id", "{site}"}, {"nome", "Chat da loja"}, {"codigo", "*"}}})}}},
        {"bruno@lumora.local", "GET", site + u"/analytics"_s, {}, 200, {{"atual", {{"conversas", 37}}}}},
        {"bruno@lumora.local", "GET", site + u"/notificacoes"_s, {}, 200, Json::object()},
        {"bruno@lumora.local",
         "PATCH",
         site + u"/notificacoes"_s,
         {{"modo", "nada"}, {"silencio", Json::object()}},
         200,
         {{"ok", true}}},
        {"bruno@lumora.local", "GET", site + u"/notificacoes"_s, {}, 200, {{"modo", "nada"}}},
        {"ana@lumora.local", "GET", site + u"/notificacoes"_s, {}, 200, Json::object()},
        {"bruno@lumora.local", "PATCH", site, {{"nome", "Meu"}}, 403, erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local",
         "POST",
         site + u"/logo"_s,
         {{"dados", "iVBORw0K"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local", "DELETE", site + u"/logo"_s, {}, 403, erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local",
         "POST",
         site + u"/credenciais"_s,
         {{"tipo", "api"}},
         403,
         erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local", "DELETE", site, {}, 403, erroDoTipo("mensagens_papel")},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/site"_s,
         {},
         200,
         {{"chats", Json::array({{{"nome", "Chat da loja"}}})}}},
        // Whoever does not hold the chat reaches none of its routes.
        {"carla@lumora.local", "GET", site + u"/analytics"_s, {}, 404, {}},
        {"carla@lumora.local", "GET", site + u"/notificacoes"_s, {}, 404, {}},
        {"carla@lumora.local", "PATCH", site, {{"nome", "Meu"}}, 404, {}},
        // As "administrar" he changes Ana's chat: it stays hers, renamed for both, each
        // keeping their own role on its inbox.
        papelDoBruno("administrar"),
        {"bruno@lumora.local", "PATCH", site, {{"nome", "Chat da vitrine"}}, 200, {{"id", "{site}"}}},
        {"bruno@lumora.local", "POST", site + u"/credenciais"_s, {{"tipo", "api"}}, 200, {{"segredo", "*"}}},
        {"ana@lumora.local",
         "GET",
         kMsg + u"/site"_s,
         {},
         200,
         {{"chats", Json::array({{{"id", "{site}"}, {"nome", "Chat da vitrine"}}})}}},
        {"bruno@lumora.local",
         "GET",
         kMsg + u"/site"_s,
         {},
         200,
         {{"chats", Json::array({{{"nome", "Chat da vitrine"}}})}}},
        {"ana@lumora.local",
         "GET",
         kMsg,
         {},
         200,
         {{"contas",
           Json::array({{{"id", "whatsapp:1"}},
                        {{"id", "site:{site}"}, {"papel", "dono"}, {"apelido", "Chat da vitrine"}}})}}},
        {"bruno@lumora.local",
         "GET",
         kMsg,
         {},
         200,
         {{"contas",
           Json::array(
               {{{"id", "whatsapp:1"}},
                {{"id", "site:{site}"}, {"papel", "administrar"}, {"apelido", "Chat da vitrine"}}})}}},
        // One who only views reads the report and nothing else.
        papelDoBruno("ver"),
        {"bruno@lumora.local", "GET", site + u"/analytics"_s, {}, 200, {{"atual", {{"conversas", 37}}}}},
        {"bruno@lumora.local", "GET", site + u"/notificacoes"_s, {}, 403, erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local",
         "PATCH",
         site + u"/notificacoes"_s,
         {{"modo", "tudo"}, {"silencio", Json::object()}},
         403,
         erroDoTipo("mensagens_papel")},
        {"bruno@lumora.local", "PATCH", site, {{"nome", "Meu"}}, 403, erroDoTipo("mensagens_papel")},
        // The owner deletes it: gone from both.
        {"ana@lumora.local", "DELETE", site, {}, 200, {{"ok", true}}},
        {"bruno@lumora.local", "GET", kMsg + u"/site"_s, {}, 200, {{"chats", Json::array()}}},
        {"bruno@lumora.local", "GET", kMsg, {}, 200, {{"contas", Json::array({{{"id", "whatsapp:1"}}})}}},
        {"bruno@lumora.local", "GET", site + u"/analytics"_s, {}, 404, {}},
    });
}
