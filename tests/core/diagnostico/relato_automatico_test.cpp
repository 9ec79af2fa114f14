#include "apoio/store_de_teste.h"
#include "apoio/diagnosticos_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/texto/redator.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_erro.h"
#include "data/store.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using apoio::Roteiro;

namespace {

class ContaDeTeste : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> perfil;
    QString chave = u"chave-da-conta"_qs;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return perfil; }
    // The person's diagnostics choice, as the account tells it.
    bool diagnosticos = false;
    bool metricasCodingSincronizadas() const override { return diagnosticos; }
    // A copy: QCoro 0.8 moves from an lvalue named in co_return.
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(chave); }
};

std::exception_ptr llm(std::optional<int> status, const QString& texto = u"falhou"_qs,
                       std::optional<QString> tipo = std::nullopt,
                       std::optional<Json> detalhes = std::nullopt) {
    return std::make_exception_ptr(LlmException(texto, status, std::move(tipo), std::move(detalhes)));
}

} // namespace

class RelatoAutomaticoTest : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerDiagnosticos();
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        apoio::aguardar(servicos::store().init());
        conta.perfil = app_state::PerfilDeSync{u"zu"_qs, servidor.url() + u"/api/v1/"_qs};
        app_state::instalarContaDeSync(&conta);
        depuracao::desviarParaTeste([this](const QString& l) { linhas.append(l); });
    }
    void TearDown() override {
        app_state::instalarContaDeSync(nullptr);
        depuracao::desviarParaTeste({});
        apoio::refazerDiagnosticos();
    }
    // The harness probe says "not under test", so reports really leave.
    void enviarDeVerdade() {
        RelatoAutomatico::rodandoSobTeste() = [] { return false; };
    }
    QList<apoio::PedidoGravado> relatos() const {
        return servidor.pedidosEm(u"/api/v1/zu/relato-automatico"_qs);
    }

    apoio::ServidorSimulado servidor;
    ContaDeTeste conta;
    QStringList linhas;
};

TEST_F(RelatoAutomaticoTest, CleansPathsQuotedContentsAndCaretLines) {
    struct Caso {
        const char* nome;
        QString entrada;
        QString saida;
    };
    const QList<Caso> casos = {
        {"json path keeps its extension", u"não li /home/ana/proj/dados.json agora"_qs,
         u"não li <caminho.json> agora"_qs},
        {"long extension dropped", u"abri /tmp/notas.markdown"_qs, u"abri <caminho>"_qs},
        {"windows path", u"em C:\\Users\\ana\\x.txt)"_qs, u"em <caminho.txt>)"_qs},
        {"dot first is no extension", u"ver /.bashrc"_qs, u"ver <caminho>"_qs},
        {"too short", u"a /ab b"_qs, u"a /ab b"_qs},
        {"quoted run of 30", u"valor \"012345678901234567890123456789\" ruim"_qs,
         u"valor <conteudo> ruim"_qs},
        {"quoted run of 23 stays", u"valor '01234567890123456789012' ok"_qs,
         u"valor '01234567890123456789012' ok"_qs},
        {"caret marker drops the line above", u"Erro\ncodigo(x)\n   ^^^\nfim\n"_qs, u"Erro\nfim"_qs},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(RelatoAutomatico::apenasNossoEcossistema(c.entrada), c.saida);
    }
}

TEST_F(RelatoAutomaticoTest, SignaturesIgnoreNumbersHexAndVolatileFreezeParts) {
    using R = RelatoAutomatico;
    const auto a = R::assinatura(u"crash"_qs, u"processo"_qs,
                                 R::apenasNossoEcossistema(u"falha 12 em /a/b/c.txt id=deadbeef"_qs));
    const auto b = R::assinatura(u"crash"_qs, u"processo"_qs,
                                 R::apenasNossoEcossistema(u"falha 7 em /x/y.txt id=cafe01"_qs));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 16);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{16}$"_qs).match(a).hasMatch());
    EXPECT_NE(a, R::assinatura(u"rede"_qs, u"processo"_qs, u"falha # em <caminho.txt> id=#"_qs));
    EXPECT_NE(a, R::assinatura(u"crash"_qs, u"outro"_qs, u"falha # em <caminho.txt> id=#"_qs));

    const QString t1 =
        u"tela parada 2300 ms · onde=quadro etapa=sync@3ms quadros=0 vida=resumed mont=1 des=0 "
        u"carga=1:2:3:4 ant=markdown:montar:12ms dur=40ms iso=3:2100 gerando=1  mem=80"_qs;
    const QString t2 =
        u"tela parada 2300 ms · onde=quadro etapa=sync@3ms quadros=0 vida=resumed mont=1 des=0 "
        u"carga=9:9:9:9 ant=chat:montar:99ms dur=1ms iso=0:9 gerando=1  mem=80"_qs;
    EXPECT_EQ(R::assinatura(u"ui_travada"_qs, u"quadro"_qs, t1),
              R::assinatura(u"ui_travada"_qs, u"quadro"_qs, t2));
    EXPECT_NE(R::assinatura(u"ui_travada"_qs, u"quadro"_qs,
                            QString(t1).replace(u"vida=resumed"_qs, u"vida=inactive"_qs)),
              R::assinatura(u"ui_travada"_qs, u"quadro"_qs, t2));
}

TEST_F(RelatoAutomaticoTest, AdmitsEachSignatureOnceAndEightPerRun) {
    EXPECT_TRUE(RelatoAutomatico::valeMandar(u"a"_qs));
    EXPECT_FALSE(RelatoAutomatico::valeMandar(u"a"_qs));
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(RelatoAutomatico::valeMandar(u"s%1"_qs.arg(i)));
    EXPECT_FALSE(RelatoAutomatico::valeMandar(u"nona"_qs));
}

TEST_F(RelatoAutomaticoTest, KeepsTwentyFramesOfOurOwnStack) {
    QStringList pilha;
    for (int i = 0; i < 30; ++i) {
        pilha.append(u"#%1 0x1 in f%1() at /src/app/core/x.cpp:%1"_qs.arg(i));
        pilha.append(u"#%1 0x2 in SSL_read () from /lib/libssl.so.3"_qs.arg(i));
    }
    const QStringList r = RelatoAutomatico::apenasNossaPilha(pilha.join(u'\n')).split(u'\n');
    ASSERT_EQ(r.size(), 20);
    EXPECT_TRUE(r[0].contains(u"f0()"));
    EXPECT_TRUE(r[19].contains(u"f19()"));
    EXPECT_EQ(RelatoAutomatico::apenasNossaPilha(u"/usr/lib/libfoo.so.1(+0x12)"_qs), u"");
    EXPECT_EQ(RelatoAutomatico::apenasNossaPilha(u"/opt/lumora/libApp.so(_ZN1x+0x1) [0x7f]\n"
                                                 u"/lib/x86_64-linux-gnu/libQt6Core.so.6(+0x2)"_qs)
                  .count(u'\n'),
              1);
}

TEST_F(RelatoAutomaticoTest, TestRunsSendNothingByDefault) {
    RelatoAutomatico::contar(u"falhou feio"_qs, std::nullopt, u"processo"_qs);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_TRUE(relatos().isEmpty());
    EXPECT_TRUE(RelatoAutomatico::ehRuidoDeTeste(u"x"_qs, u" QTest "_qs));
    EXPECT_TRUE(RelatoAutomatico::ehRuidoDeTeste(u"The value was changed by the test."_qs, u"ui"_qs));
    EXPECT_FALSE(RelatoAutomatico::ehRuidoDeTeste(u"x"_qs, u"ui"_qs));
}

TEST_F(RelatoAutomaticoTest, SendsACleanedRedactedReportToTheAccountServer) {
    enviarDeVerdade();
    servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_qs, Roteiro::json(500, "{}"));
    const QString erro = u"falhou ao ler /home/ana/segredo/chaves.json com api_key=sk-abcdef123456 e "
                         u"Authorization: Bearer tok.en-1 "_qs +
                         QString(300, u'x');
    RelatoAutomatico::contar(erro, u"#0 main() at app/main.cpp:3\n#1 ?? from /lib/libfoo.so"_qs,
                             u"processo"_qs, u"crash"_qs, Json{{"acoes_materiais", 2}});
    ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 1; }));
    const auto p = relatos()[0];
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-da-conta");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    const Json corpo = json::ler(p.corpo);
    QStringList chaves;
    for (const auto& [k, _] : corpo.items())
        chaves.append(QString::fromStdString(k));
    EXPECT_EQ(chaves, (QStringList{u"tipo"_qs, u"resumo"_qs, u"onde"_qs, u"versao"_qs, u"plataforma"_qs,
                                   u"pilha"_qs}));
    const QString resumo = json::qs(corpo["resumo"]);
    // An unquoted secret assignment takes the rest of its line: what followed it goes too.
    EXPECT_EQ(resumo, u"falhou ao ler <caminho.json> com api_key="_qs + QString::fromUtf16(RedatorDeSegredos::kMarca));
    EXPECT_FALSE(resumo.contains(u"sk-abc"_qs) || resumo.contains(u"tok.en"_qs)) << resumo.toStdString();
    EXPECT_EQ(corpo["tipo"], "crash");
    EXPECT_EQ(corpo["onde"], "processo");
    EXPECT_EQ(corpo["plataforma"], "linux");
    EXPECT_TRUE(json::qs(corpo["versao"]).contains(u'+'));
    EXPECT_EQ(corpo["pilha"], "#0 main() at app/main.cpp:3");
    EXPECT_TRUE(linhas.isEmpty()) << linhas.join(u'\n').toStdString(); // the status is not examined

    // The same error again is the same signature: nothing more leaves.
    RelatoAutomatico::contar(erro, std::nullopt, u"processo"_qs);
    // With coding diagnostics allowed, the proof diagnostic goes along.
    conta.diagnosticos = true;
    RelatoAutomatico::contar(u"outra falha"_qs, std::nullopt, u"missao_longa"_qs, u"tarefa_longa"_qs,
                             Json{{"acoes_materiais", 2}});
    ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 2; }));
    EXPECT_EQ(json::ler(relatos()[1].corpo)["diagnostico_comprovante"], (Json{{"acoes_materiais", 2}}));
}

TEST_F(RelatoAutomaticoTest, ASelectionErrorCarriesTheSelectionFiguresWhenAllowed) {
    apoio::refazerDiagnosticos();
    enviarDeVerdade();
    servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_qs, Roteiro::json(200, "{}"));
    // What the answers' selection containers did: three opened, one closed, a clear that
    // ended, one that failed and one still walking its pieces.
    for (int i = 0; i < 3; ++i)
        DiagnosticoDeSelecao::abriuDelegado();
    DiagnosticoDeSelecao::fechouDelegado();
    DiagnosticoDeSelecao::iniciouLimpeza(5);
    DiagnosticoDeSelecao::terminouLimpeza(4, true);
    DiagnosticoDeSelecao::iniciouLimpeza(4);
    DiagnosticoDeSelecao::terminouLimpeza(4, false);
    DiagnosticoDeSelecao::iniciouLimpeza(2);
    const QString pilhaDaSelecao = u"#0 SelecaoSegura::_limpar() at app/ui/mensagem/selecao_segura.cpp:120\n"
                                   u"#1 TextoRico::limparSelecao() at app/ui/mensagem/texto_rico.cpp:40"_qs;
    const struct {
        const char* nome;
        bool permitido;
        QString erro;
        std::optional<QString> pilha;
        bool comFiguras;
    } casos[] = {
        {"coding diagnostics off", false, u"concurrent modification during iteration"_qs, pilhaDaSelecao,
         false},
        {"a list changed under the walk", true, u"concurrent modification while clearing"_qs, pilhaDaSelecao,
         true},
        {"a null check elsewhere", true, u"null check operator used on a null value"_qs,
         u"#0 Outra::coisa() at app/core/outra.cpp:3"_qs, false},
        {"no stack", true, u"index out of range"_qs, std::nullopt, false},
        {"another error in the selection", true, u"arquivo sumiu"_qs, pilhaDaSelecao, false},
    };
    int enviados = 0;
    for (const auto& c : casos) {
        conta.diagnosticos = c.permitido;
        RelatoAutomatico::contar(c.erro, c.pilha, u"selecao"_qs);
        ++enviados;
        ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == enviados; })) << c.nome;
        const Json corpo = json::ler(relatos().last().corpo);
        ASSERT_EQ(corpo.contains("diagnostico_selecao"), c.comFiguras) << c.nome;
        if (!c.comFiguras) continue;
        const Json& figuras = corpo["diagnostico_selecao"];
        const std::pair<const char*, int> esperadas[] = {
            {"delegados_ativos", 2},    {"limpezas_iniciadas", 3}, {"limpezas_em_andamento", 1},
            {"limpezas_concluidas", 1}, {"limpezas_com_falha", 1}, {"filhos_ultimo_inicio", 2},
            {"filhos_ultimo_fim", 4}};
        EXPECT_EQ(figuras.size(), std::size(esperadas)) << c.nome;
        for (const auto& [chave, valor] : esperadas)
            EXPECT_EQ(figuras.value(chave, -1), valor) << c.nome << " " << chave;
        // The stack it carries is our own, cleaned like any other.
        EXPECT_TRUE(json::qs(corpo["pilha"]).contains(u"SelecaoSegura"_qs)) << c.nome;
    }
    apoio::refazerDiagnosticos();
}

TEST_F(RelatoAutomaticoTest, NoAccountNoReportButItStillCounts) {
    enviarDeVerdade();
    servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_qs, Roteiro::json(200, "{}"));
    conta.chave.clear();
    RelatoAutomatico::contar(u"a"_qs, std::nullopt, u"p"_qs);
    conta.chave = u"k"_qs;
    conta.perfil->baseUrl = u"sem-host"_qs;
    RelatoAutomatico::contar(u"b"_qs, std::nullopt, u"p"_qs);
    app_state::instalarContaDeSync(nullptr);
    RelatoAutomatico::contar(u"c"_qs, std::nullopt, u"p"_qs);
    app_state::instalarContaDeSync(&conta);
    conta.perfil->baseUrl = servidor.url() + u"/api/v1"_qs;
    for (int i = 0; i < 6; ++i)
        RelatoAutomatico::contar(u"erro %1x"_qs.arg(QChar(u'd' + i)), std::nullopt, u"p"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 5; }));
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(relatos().size(), 5); // 3 dropped + 5 sent = 8; the ninth is over the limit
}

TEST_F(RelatoAutomaticoTest, ASlowServerEndsInADebugLine) {
    enviarDeVerdade();
    relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::json(200, "{}");
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_qs, lento);
    RelatoAutomatico::contar(u"falha lenta"_qs, std::nullopt, u"p"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 1; }));
    relogio::RelogioManual::atual()->avancar(12'000);
    ASSERT_TRUE(apoio::girarAte([&] { return !linhas.isEmpty(); }));
    EXPECT_EQ(linhas[0], u"relato automático não subiu: a resposta não começou em 12 s");
    relogio::RelogioManual::desinstalar();
}

TEST_F(RelatoAutomaticoTest, ChatFailureReportTexts) {
    enviarDeVerdade();
    servidor.roteirizar("POST", u"/api/v1/zu/relato-automatico"_qs, Roteiro::json(200, "{}"));
    struct Caso {
        const char* nome;
        std::exception_ptr erro;
        bool cancelado;
        QString origem;
        std::optional<QString> resumo; // none: no report
        QString onde;
    };
    const QList<Caso> casos = {
        {"refused request with its reason",
         llm(422, u"grande demais"_qs, std::nullopt, Json{{"code", "context_length_exceeded"}}), false,
         u"vibe"_qs, u"falha_chat: requisicao_recusada; excecao=llm; http=422; motivo=contexto_excedido"_qs,
         u"vibe"_qs},
        {"checkpoint with its cause",
         std::make_exception_ptr(CheckpointRuntimeIncompleto(
             std::make_exception_ptr(CheckpointRuntimeIncompleto(u"task_replaced"_qs)))),
         false, u"sinapse"_qs,
         u"falha_chat: checkpoint_incompleto; excecao=checkpoint; causa=task_replaced"_qs, u"chat"_qs},
        {"checkpoint with an unknown cause",
         std::make_exception_ptr(CheckpointRuntimeIncompleto(u"outra_coisa"_qs)), false, u"zu"_qs,
         u"falha_chat: checkpoint_incompleto; excecao=checkpoint; causa=outra"_qs, u"zu"_qs},
        {"plain error", std::make_exception_ptr(std::runtime_error("Bad state: sem conversa")), false,
         QString(), u"falha_chat: falha_nao_classificada; excecao=estado"_qs, u"chat"_qs},
        {"cancelled by the person", llm(500), true, QString(), std::nullopt, {}},
        {"refused key", llm(401), false, QString(), std::nullopt, {}},
        {"tool-cycle time limit",
         llm(std::nullopt,
             u"fallback_ferramentas_esgotadas: o ciclo de ferramentas atingiu o limite seguro de tempo; x"_qs),
         false,
         QString(),
         std::nullopt,
         {}},
        {"account refusal",
         llm(402, u"x"_qs, std::nullopt, Json{{"code", "saldo_insuficiente"}}),
         false,
         QString(),
         std::nullopt,
         {}},
        {"classified cancellation",
         llm(std::nullopt, u"requisição cancelada"_qs),
         false,
         QString(),
         std::nullopt,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::refazerDiagnosticos();
        enviarDeVerdade();
        servidor.limparPedidos();
        RelatoAutomatico::contarFalhaDoChat(c.erro, std::nullopt, c.cancelado, c.origem);
        if (!c.resumo) {
            apoio::girarAte([] { return false; }, 50);
            EXPECT_TRUE(relatos().isEmpty());
            continue;
        }
        ASSERT_TRUE(apoio::girarAte([&] { return relatos().size() == 1; }));
        const Json corpo = json::ler(relatos()[0].corpo);
        EXPECT_EQ(json::qs(corpo["resumo"]), *c.resumo);
        EXPECT_EQ(json::qs(corpo["onde"]), c.onde);
        EXPECT_EQ(corpo["tipo"], "chat_falha");
    }
}

TEST_F(RelatoAutomaticoTest, UncaughtErrorKinds) {
    EXPECT_EQ(RelatoAutomatico::tipoDoErroSolto(llm(502)), u"rede");
    EXPECT_EQ(RelatoAutomatico::tipoDoErroSolto(llm(400, u"x"_qs, u"rede"_qs)), u"rede");
    EXPECT_EQ(RelatoAutomatico::tipoDoErroSolto(llm(429)), u"crash");
    EXPECT_EQ(RelatoAutomatico::tipoDoErroSolto(std::make_exception_ptr(std::runtime_error("x"))), u"crash");
}
