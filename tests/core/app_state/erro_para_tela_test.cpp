/*
 * Fixes which sentence a person sees for a stored error text. One table covers people who are not
 * administrators; a second case covers administrators, who see the stored text itself with secrets
 * masked, apart from a few fixed sentences. Many texts fit more than one rule, so the expected
 * values also fix the order in which the rules are tried. The account lives in the shared
 * AppState, which is why the root is renewed around each test.
 */
#include "apoio/raiz_nova.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/erro_para_tela.h"
#include "core/texto/redator.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

// For an error with no text at all: null, empty or only white space. kGenerico is the opposite
// end, for a text that is there but fits no rule.
const QString kFalhou = QStringLiteral("A resposta falhou. Toque em tentar de novo.");
const QString kEntre = QStringLiteral("Entre novamente na sua conta Lumora.");
const QString kRecusada =
    QStringLiteral("O servidor recusou esta mensagem. Revise o conteúdo antes de enviar novamente.");
const QString kVazia = QStringLiteral("O modelo não conseguiu responder desta vez. Tente de novo.");
const QString kDemorou = QStringLiteral("A resposta demorou demais e foi encerrada. Tente de novo.");
const QString kSemConexao = QStringLiteral("Sem conexão com o servidor agora. Tente de novo em instantes.");
const QString kGenerico =
    QStringLiteral("Não consegui responder agora. Tente de novo; se continuar, fale com o suporte.");
const QString kCofre =
    QStringLiteral("O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. "
                   "Desbloqueie o cofre e tente de novo.");

// `texto` is optional so that a missing error and an empty one can be separate rows; both must
// give the same sentence.
struct Caso {
    const char* nome;
    std::optional<QString> texto;
    QString esperado;
};

class ErroParaTela : public ::testing::Test {
protected:
    void SetUp() override { apoio::raizNova(); }
    void TearDown() override { apoio::raizNova(); }
};

// No account is set after the root is renewed, so the rules for people who are not administrators
// apply.
TEST_F(ErroParaTela, RegrasEmOrdemParaQuemNaoEhAdministrador) {
    // Registers a sentence that may be shown as it is. In the row "rede: A IA local está
    // desligada. (rede)" it is found inside the longer text and shown alone, although "rede" by
    // itself would give kSemConexao.
    app_state::guardarFraseLegivel(QStringLiteral("A IA local está desligada."));
    // Rows that fit two rules show which one wins: "tempo esgotado na rede" has a time word and a
    // network word and gives kDemorou, so time comes before network. Matching is by whole word,
    // after splitting at changes of case: "HTTPTimeout" reads as HTTP and Timeout. "credenciais"
    // contains the letters "rede", and "contemporâneo" and "temporário" contain "tempo", yet all
    // three must reach kGenerico.
    const QList<Caso> casos = {
        {"nulo", std::nullopt, kFalhou},
        {"vazio", QString(), kFalhou},
        {"brancos", QStringLiteral("   \n "), kFalhou},
        {"sessao expirada", QStringLiteral("sessao_expirada: token velho"), kEntre},
        {"cerca da sinapse", QStringLiteral("cerca_sinapse: Essa pasta não foi liberada."),
         QStringLiteral("Essa pasta não foi liberada.")},
        {"recusada", QStringLiteral("requisicao_recusada: HTTP 400"), kRecusada},
        // The vault's own text may say "timeout": it is still the vault, not the provider.
        {"cofre que nao respondeu",
         QStringLiteral("cofre indisponível: The name org.freedesktop.secrets was not provided (timeout)"),
         kCofre},
        {"frase legivel vence rede", QStringLiteral("rede: A IA local está desligada. (rede)"),
         QStringLiteral("A IA local está desligada.")},
        {"resposta vazia", QStringLiteral("resposta_vazia: o modelo terminou sem escrever nada"), kVazia},
        {"homologacao", QStringLiteral("falha HOMOLOGACAO_CODE pendente"),
         QStringLiteral("Este motor ainda não concluiu a homologação Code neste ambiente. Abra Ajustes → "
                        "Provedores, toque em Testar e conclua as seis provas antes de alterar projetos.")},
        {"timeout em maiusculas", QStringLiteral("Request TIMEOUT after 30s"), kDemorou},
        {"tempo e rede", QStringLiteral("tempo esgotado na rede"), kDemorou},
        {"rede", QStringLiteral("falha de rede"), kSemConexao},
        {"socket", QStringLiteral("socket closed"), kSemConexao},
        {"conexao", QStringLiteral("Conexão recusada pelo servidor"), kSemConexao},
        // Words glued by a change of case, and plurals, are words too.
        {"exception name", QStringLiteral("java.net.SocketTimeoutException: Read timed out"), kDemorou},
        {"camel case", QStringLiteral("readTimeout expired"), kDemorou},
        {"capitals then a word", QStringLiteral("HTTPTimeout"), kDemorou},
        {"a word then capitals", QStringLiteral("timeoutMs=3000"), kDemorou},
        {"plural", QStringLiteral("2 timeouts"), kDemorou},
        {"plural in capitals", QStringLiteral("TOO MANY TIMEOUTS"), kDemorou},
        {"tempos", QStringLiteral("tempos de espera esgotados"), kDemorou},
        {"socket in an exception name", QStringLiteral("SocketException: Connection reset"), kSemConexao},
        {"sockets", QStringLiteral("sem sockets livres"), kSemConexao},
        // The transport's own words in whichever language they were kept, with a reason none
        // of the words above.
        {"no connection in English",
         QStringLiteral("No connection to api.exemplo: Host api.exemplo not found"), kSemConexao},
        {"no connection in Spanish",
         QStringLiteral("Sin conexión con api.exemplo: Host api.exemplo not found"), kSemConexao},
        {"no connection in Japanese", QStringLiteral("接続なし: api.exemplo: Host api.exemplo not found"),
         kSemConexao},
        // Words, not pieces of words: these are neither a network failure nor a timeout.
        {"credenciais", QStringLiteral("credenciais inválidas"), kGenerico},
        {"credenciais in capitals", QStringLiteral("CREDENCIAIS INVÁLIDAS"), kGenerico},
        {"contemporaneo", QStringLiteral("formato contemporâneo"), kGenerico},
        {"temporario", QStringLiteral("erro temporário do provedor"), kGenerico},
        {"outro", QStringLiteral("HTTP 500"), kGenerico},
    };
    // EXPECT lets the loop go on after a mismatch, and the row's name in the message tells which
    // text failed.
    for (const Caso& c : casos)
        EXPECT_EQ(AppState::instance().erroParaTela(c.texto), c.esperado) << c.nome;
}

TEST_F(ErroParaTela, AdministradorVeOTextoGuardadoSemSegredos) {
    ZuAccount admin;
    // The capital letter matters: the role must be recognized as administrator whatever its case
    // here.
    admin.role = QStringLiteral("Admin");
    AppState::instance().sessaoDaConta().definirContaParaTeste(admin);
    AppState& e = AppState::instance();
    // An administrator gets the text itself, trimmed at both ends; the table above gives kGenerico
    // for a plain "HTTP 500".
    EXPECT_EQ(e.erroParaTela(QStringLiteral("  HTTP 500: upstream  ")), QStringLiteral("HTTP 500: upstream"));
    // An expired session and an empty text keep their fixed sentences for administrators too.
    EXPECT_EQ(e.erroParaTela(QStringLiteral("sessao_expirada: x")), kEntre);
    EXPECT_EQ(e.erroParaTela(QString()), kFalhou);
    // Holds two kinds of secret in one text, a key inside JSON and a Bearer token, so masking one
    // must not leave the other.
    const QString comSegredo = e.erroParaTela(
        QStringLiteral("401 {\"error\":\"bad key sk-abcdefghijklmnopqrstuvwx\"} Bearer abc.def.ghi.jkl"));
    EXPECT_FALSE(comSegredo.contains(u"sk-abcdefghijklmnopqrstuvwx"));
    // Only the start of the token is searched for, so a token that was cut short instead of masked
    // also fails.
    EXPECT_FALSE(comSegredo.contains(u"abc.def"));
    EXPECT_TRUE(comSegredo.contains(QString::fromUtf16(RedatorDeSegredos::kMarca)));

    ZuAccount plano;
    // The role stays unset here: the plan alone is enough to make the account an administrator's.
    plano.plan = QStringLiteral("admin");
    e.sessaoDaConta().definirContaParaTeste(plano);
    // The prefix stays for an administrator, while the table above expects it to be removed for
    // other people.
    EXPECT_EQ(e.erroParaTela(QStringLiteral("cerca_sinapse: x")), QStringLiteral("cerca_sinapse: x"));
}

} // namespace
