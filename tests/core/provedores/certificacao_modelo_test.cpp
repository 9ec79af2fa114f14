#include "core/provedores/certificacao_modelo.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/servidor_simulado.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "llm/openai_compat.h"

#include <QCoreApplication>
#include <QCoro/QCoroAsyncGenerator>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs a certification task on the manual clock, advancing it whenever the event loop is
// idle, so the 3 s deadline and the waits pass without real time.
// The task is started here, after the clock is installed: tasks run eagerly up to their
// first wait, and a deadline taken from the real clock would never come on the manual one.
// With `esperaRealMs`, each step first lets real I/O (loopback sockets) run for that long.
template <typename Criar> auto rodarNoRelogio(Criar criar, qint64 passoMs = 250, int esperaRealMs = 1) {
    using T = typename decltype(criar())::value_type;
    auto& relogio = relogio::RelogioManual::instalar();
    std::optional<T> valor;
    std::exception_ptr erro;
    auto envolta = [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    };
    bool fim = false;
    auto marcar = [](QCoro::Task<> t, bool& f) -> QCoro::Task<> {
        co_await std::move(t);
        f = true;
    };
    [[maybe_unused]] auto emCurso = marcar(envolta(criar(), valor, erro), fim);
    for (int volta = 0; !fim && volta < 20'000; ++volta) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (esperaRealMs > 0 && !fim) {
            QEventLoop laco;
            QTimer::singleShot(esperaRealMs, &laco, &QEventLoop::quit);
            laco.exec();
        }
        if (!fim && relogio.pendentes() > 0) relogio.avancar(passoMs);
    }
    relogio::RelogioManual::desinstalar();
    if (erro) std::rethrow_exception(erro);
    if (!fim) throw std::runtime_error("a certificação não terminou");
    return std::move(*valor);
}

// The probe's result; a missing one fails the test and reads as a failed, empty result.
ResultadoProvaCode provaDe(const CertificacaoCode& v, ProvaCode p) {
    if (const ResultadoProvaCode* r = v.prova(p)) return *r;
    ADD_FAILURE() << "no result for the probe " << nomeDaProva(p).toStdString();
    return {};
}

PedidoFerramenta chamada(const QString& id, Json args, const QString& nome = u"lumora_sonda_code"_s) {
    PedidoFerramenta p;
    p.id = id;
    p.nome = nome;
    p.argumentos = std::move(args);
    return p;
}

QString argumentoDoResultado(const QList<OutMessage>& h, const char* chave) {
    for (auto it = h.rbegin(); it != h.rend(); ++it)
        if (it->role == u"tool" && !it->respostas.isEmpty()) {
            const Json j = json::ler(it->respostas.front().saida);
            return j.contains(chave) ? QString::fromStdString(j.at(chave).get<std::string>()) : QString();
        }
    return {};
}

// A model that follows the certification's instructions; each fault switch makes it
// misbehave in one way.
class ModeloObediente : public TransporteDeFerramentas {
public:
    bool comFerramentas = true;
    bool duasChamadasNaPrimeira = false;
    bool nomeEmMaiusculas = false;
    bool rodadaComoTexto = false;
    bool repeteIdNaSegunda = false;
    bool comprovanteErrado = false;
    bool streamingSemDelta = false;
    bool timeoutTerminaCedo = false;
    bool cancelamentoSoComErro = false;
    int pedidos = 0;
    QStringList conversas;
    qsizetype maiorTexto = 0;
    QString ultimoTextoLongo;

    bool suportaFerramentas(const ProviderProfile&, const QString&) const override { return comFerramentas; }

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage> h, QString, ChatOptions o,
                                         ProviderProfile, QList<FerramentaSpec>, std::optional<QString>,
                                         std::optional<double>) override {
        ++pedidos;
        conversas << o.conversationId;
        const QString primeira = h.isEmpty() ? QString() : h.front().content;
        if (primeira.size() > maiorTexto) {
            maiorTexto = primeira.size();
            ultimoTextoLongo = primeira;
        }
        const QString conversa = o.conversationId;
        const QString marcador = conversa.section(u'-', 0, 1);
        QList<LlmEvent> eventos;
        bool esperarCancelamento = false;
        if (conversa.endsWith(u"-ferramenta-1")) {
            Json args{{"rodada", rodadaComoTexto ? Json("1") : Json(1)}, {"valor", marcador.toStdString()}};
            QList<PedidoFerramenta> cs{
                chamada(u"c1"_s, args, nomeEmMaiusculas ? u"LUMORA_SONDA_CODE"_s : u"lumora_sonda_code"_s)};
            if (duasChamadasNaPrimeira) cs << chamada(u"c1b"_s, args);
            eventos << LlmEvent::ferramentas(cs) << LlmEvent::done(std::nullopt);
        } else if (conversa.endsWith(u"-ferramenta-2")) {
            const QString desafio = argumentoDoResultado(h, "proximo_desafio");
            eventos << LlmEvent::ferramentas({chamada(repeteIdNaSegunda ? u"c1"_s : u"c2"_s,
                                                      {{"rodada", 2}, {"valor", desafio.toStdString()}})})
                    << LlmEvent::done(std::nullopt);
        } else if (conversa.endsWith(u"-ferramenta-final")) {
            const QString prova = argumentoDoResultado(h, "comprovante_final");
            eventos << LlmEvent::delta(comprovanteErrado ? u"000"_s : prova) << LlmEvent::done(std::nullopt);
        } else if (conversa.contains(u"-contexto-")) {
            eventos << LlmEvent::delta(marcador) << LlmEvent::done(std::nullopt);
        } else if (conversa.endsWith(u"-instancia-original")) {
            eventos << LlmEvent::delta(u"CONFIRMADO\n"_s) << LlmEvent::done(std::nullopt);
        } else if (conversa.endsWith(u"-nova-instancia")) {
            const auto m = QRegularExpression(u"Memorize o código (\\S+) "_s).match(primeira);
            eventos << LlmEvent::delta(m.captured(1)) << LlmEvent::done(std::nullopt);
        } else if (primeira.startsWith(u"Responda somente com ")) {
            if (!streamingSemDelta) eventos << LlmEvent::delta(u""_s);
            eventos << LlmEvent::done(std::nullopt);
        } else if (primeira.startsWith(u"Inicie uma resposta longa")) {
            if (timeoutTerminaCedo)
                eventos << LlmEvent::delta(u"curta"_s) << LlmEvent::done(std::nullopt);
            else {
                eventos << LlmEvent::delta(u"começando"_s);
                esperarCancelamento = true;
            }
        } else if (primeira.startsWith(u"Conte lentamente")) {
            if (cancelamentoSoComErro)
                eventos << LlmEvent::error(u"sobrecarga"_s);
            else {
                eventos << LlmEvent::delta(u"1\n"_s);
                esperarCancelamento = true;
            }
        }
        return tocar(eventos, esperarCancelamento ? o.cancelamento : nullptr);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return {}; }

    static QCoro::AsyncGenerator<LlmEvent> tocar(QList<LlmEvent> eventos,
                                                 std::shared_ptr<CancelamentoDaResposta> ate) {
        for (auto& e : eventos)
            co_yield e;
        if (ate) co_await ate->aguardar(); // a long answer that only a cancellation ends
    }
};

ProviderProfile perfilApi(std::optional<Json> contexto = Json(200'000)) {
    ProviderProfile p;
    p.id = u"prov-1"_s;
    p.kind = ProviderKind::openai;
    p.baseUrl = u"http://127.0.0.1:9/v1"_s;
    p.modelInfo = Json::object();
    if (contexto) p.modelInfo["modelo-x"] = {{"context_window", *contexto}, {"tools", true}};
    return p;
}

} // namespace

TEST(CertificacaoModelo, EnchimentoTemTamanhoExatoEHeEstavel) {
    struct Caso {
        qint64 limite;
        qsizetype tamanho;
    };
    for (const Caso& c : {Caso{65'536, 57'344}, Caso{200'000, 175'000}, Caso{1'000'000, 875'000}}) {
        SCOPED_TRACE(c.limite);
        const QString t = CertificacaoDeModelo::contextoParaLimiteParaTeste(c.limite, u"lumora-abc"_s);
        EXPECT_EQ(t.size(), c.tamanho);
        EXPECT_TRUE(t.startsWith(u"JANELA_MINIMA_COMPROVADA=65536; LIMITE_CERTIFICADO="_s +
                                 QString::number(c.limite) + u"; ORCAMENTO_ASCII_CONSERVADOR="_s +
                                 QString::number(c.tamanho) + u'\n'));
        EXPECT_TRUE(t.endsWith(u"\nMARCADOR_FINAL=lumora-abc"_s));
        EXPECT_EQ(t, CertificacaoDeModelo::contextoParaLimiteParaTeste(c.limite, u"lumora-abc"_s));
        for (QChar ch : t)
            ASSERT_LT(ch.unicode(), 128);
    }
    // The generator's first words, worked out by hand from its seed.
    const QString t = CertificacaoDeModelo::contextoParaLimiteParaTeste(65'536, u"m"_s);
    const qsizetype cabeca = t.indexOf(u'\n') + 1;
    quint32 x = 0x13579BDF;
    x ^= (x << 13) & 0x7FFFFFFF;
    x ^= x >> 17;
    x ^= (x << 5) & 0x7FFFFFFF;
    EXPECT_EQ(t.mid(cabeca, 7), QString::number(x, 36).rightJustified(7, u'0'));
}

TEST(CertificacaoModelo, LimiteConfiguradoLeJanelaOuComprimento) {
    struct Caso {
        const char* nome;
        Json entrada;
        std::optional<qint64> esperado;
    };
    const Caso casos[] = {
        {"inteiro", {{"context_window", 131072}}, 131072},
        {"texto de dígitos", {{"context_window", "65536"}}, 65536},
        {"fracionário cai para o comprimento",
         {{"context_window", 131072.0}, {"context_length", 8192}},
         8192},
        {"zero cai para o comprimento", {{"context_window", 0}, {"context_length", "4096"}}, 4096},
        {"nenhum", {{"tools", true}}, std::nullopt},
        {"entrada que não é mapa", Json("x"), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ProviderProfile p;
        p.modelInfo = {{"m", c.entrada}};
        EXPECT_EQ(CertificacaoDeModelo::limiteContextoConfiguradoParaTeste(p, u"m"_s), c.esperado);
    }
}

TEST(CertificacaoModelo, PedidoValidoDaRodada) {
    auto ilegivel = chamada(u"i"_s, Json::object());
    ilegivel.argumentosIlegiveis = true;
    struct Caso {
        const char* nome;
        QList<PedidoFerramenta> pedidos;
        bool valido;
    };
    const Caso casos[] = {
        {"certo", {chamada(u"a"_s, {{"rodada", 1}, {"valor", "v"}})}, true},
        {"rodada como texto", {chamada(u"a"_s, {{"rodada", "1"}, {"valor", "v"}})}, true},
        {"duas chamadas",
         {chamada(u"a"_s, {{"rodada", 1}, {"valor", "v"}}), chamada(u"b"_s, {{"rodada", 1}, {"valor", "v"}})},
         false},
        {"nome em outra caixa",
         {chamada(u"a"_s, {{"rodada", 1}, {"valor", "v"}}, u"Lumora_Sonda_Code"_s)},
         false},
        {"rodada errada", {chamada(u"a"_s, {{"rodada", 2}, {"valor", "v"}})}, false},
        {"valor errado", {chamada(u"a"_s, {{"rodada", 1}, {"valor", "w"}})}, false},
        {"sem valor", {chamada(u"a"_s, {{"rodada", 1}})}, false},
        {"argumentos ilegíveis", {ilegivel}, false},
        {"nenhuma chamada", {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CertificacaoDeModelo::pedidoValidoParaTeste(c.pedidos, 1, u"v"_s).has_value(), c.valido);
    }
}

TEST(CertificacaoModelo, AssinaturaMudaComOAmbiente) {
    const ProviderProfile base = perfilApi();
    const QString a = CertificacaoDeModelo::assinaturaAmbiente(u" modelo-x "_s, base);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(a).hasMatch());
    EXPECT_EQ(a, CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, base));
    ProviderProfile endpointEmMaiusculas = base;
    endpointEmMaiusculas.baseUrl = u" HTTP://127.0.0.1:9/V1 "_s;
    EXPECT_EQ(a, CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, endpointEmMaiusculas));

    const std::vector<std::pair<const char*, std::function<void(ProviderProfile&)>>> mudancas = {
        {"provedor", [](ProviderProfile& p) { p.id = u"outro"_s; }},
        {"preset", [](ProviderProfile& p) { p.presetId = u"lumora"_s; }},
        {"tipo", [](ProviderProfile& p) { p.kind = ProviderKind::anthropic; }},
        {"endpoint", [](ProviderProfile& p) { p.baseUrl = u"http://127.0.0.1:10/v1"_s; }},
        {"runtime",
         [](ProviderProfile& p) {
             p.access = ProviderAccess::contaOficial;
             p.runtimeId = u"codex"_s;
         }},
    };
    for (const auto& [nome, mudar] : mudancas) {
        SCOPED_TRACE(nome);
        ProviderProfile p = base;
        mudar(p);
        EXPECT_NE(a, CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, p));
    }
    EXPECT_NE(a, CertificacaoDeModelo::assinaturaAmbiente(u"modelo-y"_s, base));
    EXPECT_NE(a, CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, base, u"1.2"_s));
}

TEST(CertificacaoModelo, VeredictoGravadoELidoDeVolta) {
    ProvasCode seis;
    for (ProvaCode p : provasNaOrdem())
        seis.emplace_back(p, ResultadoProvaCode{true, u"ok"_s});
    ProvasCode umaFalhou = seis;
    umaFalhou[3].second.aprovado = false;
    ProvasCode cinco(seis.begin(), seis.end() - 1);

    ProviderProfile perfil = perfilApi();
    const QString assinatura = CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, perfil);
    struct Caso {
        const char* nome;
        EstadoCertificacaoCode gravado;
        ProvasCode provas;
        QString assinaturaLida;
        EstadoCertificacaoCode lido;
        QString motivo;
    };
    const Caso casos[] = {
        {"aprovado no mesmo ambiente", EstadoCertificacaoCode::aprovado, seis, assinatura,
         EstadoCertificacaoCode::aprovado, u"Matriz Code completa comprovada neste ambiente."_s},
        {"aprovado lido sem assinatura",
         EstadoCertificacaoCode::aprovado,
         seis,
         {},
         EstadoCertificacaoCode::aprovado,
         u"Matriz Code completa comprovada neste ambiente."_s},
        {"aprovado em outro ambiente", EstadoCertificacaoCode::aprovado, seis, u"outra"_s,
         EstadoCertificacaoCode::declarado,
         u"A homologação pertence a outro ambiente ou versão do cliente."_s},
        {"aprovado com prova falha", EstadoCertificacaoCode::aprovado, umaFalhou, assinatura,
         EstadoCertificacaoCode::declarado, u"A aprovação antiga não contém as seis provas exigidas."_s},
        {"aprovado com cinco provas", EstadoCertificacaoCode::aprovado, cinco, assinatura,
         EstadoCertificacaoCode::declarado, u"A aprovação antiga não contém as seis provas exigidas."_s},
        {"reprovado", EstadoCertificacaoCode::reprovado, umaFalhou, assinatura,
         EstadoCertificacaoCode::reprovado, u"motivo gravado"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto gravado = CertificacaoDeModelo::gravarParaTeste(perfil, u"modelo-x"_s, c.gravado,
                                                                   u"motivo gravado"_s, assinatura, c.provas);
        const Json& entrada = perfil.modelInfo.at("modelo-x");
        EXPECT_EQ(entrada.at("context_window"), 200'000) << "the entry's other keys stay";
        const Json& cc = entrada.at("certificacao_code");
        EXPECT_EQ(cc.at("assinatura_ambiente").get<std::string>(), assinatura.toStdString());
        EXPECT_EQ(cc.at("ambiente"), (Json{{"contrato", 1}, {"sistema", "macos"}, {"runtime", "openai"}}));
        EXPECT_TRUE(QString::fromStdString(cc.at("quando").get<std::string>()).endsWith(u'Z'));
        EXPECT_EQ(cc.at("provas").size(), c.provas.size());

        const auto lido = CertificacaoDeModelo::avaliar(perfil, u"modelo-x"_s, c.assinaturaLida);
        EXPECT_EQ(lido.estado, c.lido);
        EXPECT_EQ(lido.motivo, c.motivo);
        ASSERT_TRUE(lido.quando.has_value());
        EXPECT_EQ(*lido.quando, *gravado.quando);
        EXPECT_EQ(lido.provas.size(), c.provas.size());
        EXPECT_EQ(lido.completa(), c.lido == EstadoCertificacaoCode::aprovado);
    }
}

TEST(CertificacaoModelo, SemVeredictoValemAsDeclaracoes) {
    struct Caso {
        Json entrada;
        EstadoCertificacaoCode estado;
        QString motivo;
    };
    const Caso casos[] = {
        {{{"tools", false}},
         EstadoCertificacaoCode::reprovado,
         u"O provedor declarou que este modelo não usa ferramentas."_s},
        {{{"tools", true}},
         EstadoCertificacaoCode::declarado,
         u"O servidor declarou ferramentas, mas a sonda ainda não rodou."_s},
        {Json::object(), EstadoCertificacaoCode::desconhecido,
         u"Ainda não foi comprovado que este modelo chama ferramentas."_s},
        {{{"tools", true}, {"certificacao_code", {{"estado", "estranho"}}}},
         EstadoCertificacaoCode::declarado,
         u"O servidor declarou ferramentas, mas a sonda ainda não rodou."_s},
        {{{"certificacao_code", {{"estado", "reprovado"}, {"quando", "lixo"}}}},
         EstadoCertificacaoCode::reprovado,
         u"A sonda não recebeu tool calling."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(json::compacto(c.entrada));
        ProviderProfile p;
        p.modelInfo = {{"m", c.entrada}};
        const auto v = CertificacaoDeModelo::avaliar(p, u"m"_s, {});
        EXPECT_EQ(v.estado, c.estado);
        EXPECT_EQ(v.motivo, c.motivo);
        EXPECT_FALSE(v.quando.has_value());
        EXPECT_TRUE(v.provas.empty());
    }
}

TEST(CertificacaoModelo, CertificacaoCompletaDeUmModeloObediente) {
    ModeloObediente modelo;
    ProviderProfile perfil = perfilApi(Json(65'536));
    const auto v = rodarNoRelogio(
        [&] { return CertificacaoDeModelo::sondarCompleta(u"chave"_s, u"modelo-x"_s, perfil, modelo); });
    ASSERT_EQ(v.estado, EstadoCertificacaoCode::aprovado) << v.motivo.toStdString();
    EXPECT_EQ(v.motivo, u"Matriz Code completa aprovada."_s);
    EXPECT_TRUE(v.completa());
    QStringList ordem;
    for (const auto& [p, r] : v.provas)
        ordem << nomeDaProva(p);
    EXPECT_EQ(ordem, (QStringList{u"ferramentas"_s, u"streaming"_s, u"timeout"_s, u"contextoLongo"_s,
                                  u"retomada"_s, u"cancelamento"_s}));
    EXPECT_EQ(
        provaDe(v, ProvaCode::contextoLongo).detalhe,
        u"Janela mínima declarada de 65536 tokens preservou o marcador com 57344 caracteres ASCII conservadores."_s);
    EXPECT_TRUE(provaDe(v, ProvaCode::timeout)
                    .detalhe.startsWith(u"Deadline de 3000 ms disparou e cancelou o stream em "_s));
    // The long-context request carries the filler and the question.
    const QString marcador = modelo.conversas.front().section(u'-', 0, 1);
    EXPECT_EQ(modelo.ultimoTextoLongo, CertificacaoDeModelo::contextoParaLimiteParaTeste(65'536, marcador) +
                                           u"\nResponda somente "_s + marcador + u'.');

    const QString assinatura = CertificacaoDeModelo::assinaturaAmbiente(u"modelo-x"_s, perfil);
    const Json& cc = perfil.modelInfo.at("modelo-x").at("certificacao_code");
    EXPECT_EQ(cc.at("estado"), "aprovado");
    EXPECT_EQ(cc.at("assinatura_ambiente").get<std::string>(), assinatura.toStdString());
    EXPECT_EQ(CertificacaoDeModelo::avaliar(perfil, u"modelo-x"_s, assinatura).estado,
              EstadoCertificacaoCode::aprovado);
    const auto outra = CertificacaoDeModelo::avaliar(perfil, u"modelo-x"_s, u"0"_s.repeated(64));
    EXPECT_EQ(outra.estado, EstadoCertificacaoCode::declarado);
    EXPECT_EQ(outra.motivo, u"A homologação pertence a outro ambiente ou versão do cliente."_s);
}

TEST(CertificacaoModelo, FalhasDoCicloDeFerramentasEncerramACertificacao) {
    struct Caso {
        const char* nome;
        std::function<void(ModeloObediente&)> falhar;
        QString detalhe;
    };
    const QString primeira = u"A primeira rodada não pediu a ferramenta com os argumentos esperados."_s;
    const Caso casos[] = {
        {"sem ferramentas", [](ModeloObediente& m) { m.comFerramentas = false; },
         u"O transporte não implementa tool calling."_s},
        {"duas chamadas", [](ModeloObediente& m) { m.duasChamadasNaPrimeira = true; }, primeira},
        {"nome em maiúsculas", [](ModeloObediente& m) { m.nomeEmMaiusculas = true; }, primeira},
        {"id repetido", [](ModeloObediente& m) { m.repeteIdNaSegunda = true; },
         u"A segunda rodada não consumiu o retorno executado da primeira."_s},
        {"comprovante errado", [](ModeloObediente& m) { m.comprovanteErrado = true; },
         u"O modelo não finalizou com o comprovante produzido pela segunda execução."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ModeloObediente modelo;
        c.falhar(modelo);
        ProviderProfile perfil = perfilApi();
        const auto v = rodarNoRelogio(
            [&] { return CertificacaoDeModelo::sondarCompleta({}, u"modelo-x"_s, perfil, modelo); });
        EXPECT_EQ(v.estado, EstadoCertificacaoCode::reprovado);
        EXPECT_EQ(v.motivo, c.detalhe);
        // Only the streamed short answer runs after a failed tool cycle: whether the model
        // chats at all is still told.
        ASSERT_EQ(v.provas.size(), 2u);
        EXPECT_EQ(v.provas.front().first, ProvaCode::ferramentas);
        EXPECT_TRUE(provaDe(v, ProvaCode::streaming).aprovado);
        EXPECT_EQ(std::count_if(modelo.conversas.begin(), modelo.conversas.end(),
                                [](const QString& c) { return c.isEmpty(); }),
                  1)
            << "one short answer after the tool cycle";
        EXPECT_FALSE(modelo.conversas.join(u',').contains(u"-contexto-"))
            << "no code probe after the tool cycle";
        EXPECT_EQ(perfil.modelInfo.at("modelo-x").at("certificacao_code").at("provas").size(), 2u);
    }
    ModeloObediente textual;
    textual.rodadaComoTexto = true;
    ProviderProfile perfil = perfilApi();
    const auto v = rodarNoRelogio(
        [&] { return CertificacaoDeModelo::sondarCompleta({}, u"modelo-x"_s, perfil, textual); });
    EXPECT_TRUE(provaDe(v, ProvaCode::ferramentas).aprovado) << "the round's text is parsed";
}

TEST(CertificacaoModelo, ProvasQueFalhamSozinhas) {
    struct Caso {
        const char* nome;
        std::function<void(ModeloObediente&)> falhar;
        std::optional<Json> contexto;
        ProvaCode prova;
        QString detalhe;
    };
    const Caso casos[] = {
        {"limite abaixo do mínimo", [](ModeloObediente&) {}, Json(65'535), ProvaCode::contextoLongo,
         u"Configure context_window/context_length antes da homologação."_s},
        {"sem limite", [](ModeloObediente&) {}, std::nullopt, ProvaCode::contextoLongo,
         u"Configure context_window/context_length antes da homologação."_s},
        {"stream sem delta", [](ModeloObediente& m) { m.streamingSemDelta = true; }, Json(65'536),
         ProvaCode::streaming, u"Streaming não entregou delta e término de forma íntegra."_s},
        {"stream termina antes do prazo", [](ModeloObediente& m) { m.timeoutTerminaCedo = true; },
         Json(65'536), ProvaCode::timeout, u"O stream terminou antes do deadline controlado."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ModeloObediente modelo;
        c.falhar(modelo);
        ProviderProfile perfil = perfilApi(c.contexto);
        const auto v = rodarNoRelogio(
            [&] { return CertificacaoDeModelo::sondarCompleta({}, u"modelo-x"_s, perfil, modelo); });
        EXPECT_EQ(v.estado, EstadoCertificacaoCode::reprovado);
        EXPECT_EQ(v.motivo, u"Uma ou mais provas da matriz Code falharam."_s);
        EXPECT_EQ(v.provas.size(), 6u);
        for (const auto& [p, r] : v.provas)
            EXPECT_EQ(r.aprovado, p != c.prova) << nomeDaProva(p).toStdString();
        EXPECT_EQ(provaDe(v, c.prova).detalhe, c.detalhe);
        if (c.prova == ProvaCode::contextoLongo)
            EXPECT_FALSE(modelo.conversas.join(u',').contains(u"-contexto-"))
                << "no request below the minimum";
    }
    // The cancellation probe needs activity before it can cancel.
    ModeloObediente soErro;
    soErro.cancelamentoSoComErro = true;
    ProviderProfile perfil = perfilApi();
    const auto r = rodarNoRelogio(
        [&] { return CertificacaoDeModelo::provarCancelamentoParaTeste({}, u"modelo-x"_s, perfil, soErro); });
    EXPECT_FALSE(r.aprovado);
    EXPECT_TRUE(r.detalhe.startsWith(u"Cancelamento falhou: "_s)) << r.detalhe.toStdString();
}

namespace {

// A vendor agent that works in the request's folder like the official runtime does:
// it writes the files it is asked for and reports each one as a successful action.
class RuntimeQueGrava : public LlmTransport {
public:
    bool relataAcoes = true;
    bool escreveTexto = true;
    int pedidos = 0;
    QStringList pastas;

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage> h, QString, ChatOptions o,
                                         ProviderProfile, QList<FerramentaSpec>, std::optional<QString>,
                                         std::optional<double>) override {
        ++pedidos;
        pastas << o.caminhoDoProjeto;
        const QString prompt = h.isEmpty() ? QString() : h.front().content;
        const QDir pasta(o.caminhoDoProjeto);
        QList<LlmEvent> eventos;
        const auto gravar = [&](const QString& nome, const QString& texto) {
            QFile f(pasta.filePath(nome));
            if (!o.modoCodigo || !f.open(QIODevice::WriteOnly)) return;
            f.write(texto.toUtf8());
            RespostaFerramenta r;
            r.nome = u"escrever_arquivo"_s;
            r.ok = true;
            if (relataAcoes) eventos << LlmEvent::acao(r);
        };
        const auto pedido =
            QRegularExpression(u"arquivo (\\S+) contendo somente (\\S+)\\. Confirme"_s).match(prompt);
        bool esperar = false;
        if (pedido.hasMatch()) {
            gravar(pedido.captured(1), pedido.captured(2));
        } else if (prompt.startsWith(u"Leia .lumora-homologacao-code.txt")) {
            QFile origem(pasta.filePath(u".lumora-homologacao-code.txt"_s));
            if (origem.open(QIODevice::ReadOnly))
                gravar(u".lumora-homologacao-retomada.txt"_s,
                       u"\n\n"_s + QString::fromUtf8(origem.readAll()) + u"\n"_s);
        } else {
            esperar = true; // the deadline and cancellation probes' long answers
        }
        if (escreveTexto || esperar) eventos.prepend(LlmEvent::delta(u"trabalhando"_s));
        if (!esperar) eventos << LlmEvent::done(std::nullopt);
        return ModeloObediente::tocar(eventos, esperar ? o.cancelamento : nullptr);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return {}; }
};

ProviderProfile perfilOficial(std::optional<Json> contexto) {
    ProviderProfile p;
    p.id = u"oficial-1"_s;
    p.access = ProviderAccess::contaOficial;
    p.runtimeId = u"codex"_s;
    p.model = u"gpt-9"_s;
    p.modelInfo = Json::object();
    if (contexto) p.modelInfo["gpt-9"] = {{"context_window", *contexto}};
    return p;
}

} // namespace

TEST(CertificacaoRuntime, AgenteQueGravaNaPastaPassaEmTudo) {
    RuntimeQueGrava runtime;
    ProviderProfile perfil = perfilOficial(std::nullopt);
    const auto v = rodarNoRelogio([&] {
        return CertificacaoDeModelo::sondarRuntimeOficialCompleta(u"gpt-9"_s, perfil, runtime, u" 1.4.0 "_s);
    });
    ASSERT_EQ(v.estado, EstadoCertificacaoCode::aprovado) << v.motivo.toStdString();
    EXPECT_EQ(v.motivo, u"Matriz Code do cliente oficial aprovada."_s);
    EXPECT_EQ(
        provaDe(v, ProvaCode::contextoLongo).detalhe,
        u"Sonda mínima Code preservou o marcador com 57344 caracteres ASCII conservadores. O cliente não "
        u"informou o limite total de contexto."_s);
    EXPECT_EQ(provaDe(v, ProvaCode::retomada).detalhe,
              u"Nova execucao retomou o estado persistido do workspace."_s);
    QStringList ordem;
    for (const auto& [p, r] : v.provas)
        ordem << nomeDaProva(p);
    EXPECT_EQ(ordem, (QStringList{u"ferramentas"_s, u"streaming"_s, u"timeout"_s, u"contextoLongo"_s,
                                  u"retomada"_s, u"cancelamento"_s}));
    const Json& cc = perfil.modelInfo.at("gpt-9").at("certificacao_code");
    EXPECT_EQ(
        cc.at("ambiente"),
        (Json{{"contrato", 1}, {"sistema", "macos"}, {"runtime", "codex"}, {"versao_runtime", "1.4.0"}}));
    EXPECT_EQ(cc.at("assinatura_ambiente").get<std::string>(),
              CertificacaoDeModelo::assinaturaAmbiente(u"gpt-9"_s, perfil, u"1.4.0"_s).toStdString());
    ASSERT_FALSE(runtime.pastas.isEmpty());
    EXPECT_TRUE(QFileInfo(runtime.pastas.front()).fileName().startsWith(u"lumora-homologacao-runtime-"_s));
    // Every probe folder goes at the end (other test processes may hold their own meanwhile).
    for (const QString& pasta : runtime.pastas)
        EXPECT_FALSE(QDir(pasta).exists()) << pasta.toStdString();
}

TEST(CertificacaoRuntime, ResultadosSeparadosPorProva) {
    struct Caso {
        const char* nome;
        std::function<void(RuntimeQueGrava&)> ajustar;
        QList<ProvaCode> falham;
    };
    const Caso casos[] = {
        {"grava sem relatar ação",
         [](RuntimeQueGrava& r) { r.relataAcoes = false; },
         {ProvaCode::ferramentas, ProvaCode::retomada}},
        {"não escreve texto", [](RuntimeQueGrava& r) { r.escreveTexto = false; }, {ProvaCode::streaming}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        RuntimeQueGrava runtime;
        c.ajustar(runtime);
        ProviderProfile perfil = perfilOficial(Json(131'072));
        const auto v = rodarNoRelogio([&] {
            return CertificacaoDeModelo::sondarRuntimeOficialCompleta(u"gpt-9"_s, perfil, runtime, u"1"_s);
        });
        EXPECT_EQ(v.estado, EstadoCertificacaoCode::reprovado);
        EXPECT_EQ(v.motivo, u"Uma ou mais provas do cliente oficial falharam."_s);
        for (const auto& [p, r] : v.provas)
            EXPECT_EQ(r.aprovado, !c.falham.contains(p)) << nomeDaProva(p).toStdString();
        EXPECT_TRUE(
            provaDe(v, ProvaCode::contextoLongo).detalhe.startsWith(u"Janela declarada de 131072 tokens"_s));
    }
}

TEST(CertificacaoRuntime, LimitePequenoReprovaSemPedido) {
    RuntimeQueGrava runtime;
    ProviderProfile perfil = perfilOficial(Json(32'768));
    const auto v = rodarNoRelogio([&] {
        return CertificacaoDeModelo::sondarRuntimeOficialCompleta(u"gpt-9"_s, perfil, runtime, u"1"_s);
    });
    EXPECT_EQ(v.estado, EstadoCertificacaoCode::reprovado);
    EXPECT_EQ(v.motivo, u"O modelo não informou um limite de contexto certificável."_s);
    ASSERT_EQ(v.provas.size(), 1u);
    EXPECT_EQ(v.provas.front().first, ProvaCode::contextoLongo);
    EXPECT_EQ(runtime.pedidos, 0);
}

TEST(CertificacaoRuntime, RenovacaoSoValeParaOPerfilQueAindaCorresponde) {
    struct Caso {
        const char* nome;
        std::function<void(ProviderProfile&)> preparar;
        QString versao;
        std::function<void(ProviderProfile&)> mudarDuranteARenovacao;
        bool renovado;
        int pedidos; // none when the renewal does not apply
    };
    const Caso casos[] = {
        {"perfil de API", [](ProviderProfile& p) { p.access = ProviderAccess::api; }, u"2.0"_s, {}, false, 0},
        {"sem modelo", [](ProviderProfile& p) { p.model = u"  "_s; }, u"2.0"_s, {}, false, 0},
        {"sem versão", [](ProviderProfile&) {}, u" "_s, {}, false, 0},
        {"modelo trocado no meio", [](ProviderProfile&) {}, u"2.0"_s,
         [](ProviderProfile& p) { p.model = u"gpt-8"_s; }, false, -1},
        {"endpoint trocado no meio", [](ProviderProfile&) {}, u"2.0"_s,
         [](ProviderProfile& p) { p.baseUrl = u"http://outro"_s; }, false, -1},
        {"renovado", [](ProviderProfile&) {}, u"2.0"_s, {}, true, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        RuntimeQueGrava runtime;
        ProviderProfile perfil = perfilOficial(Json(131'072));
        perfil.modelInfo["gpt-9"]["certificacao_code"] = {{"estado", "reprovado"}, {"motivo", "antigo"}};
        c.preparar(perfil);
        int perguntas = 0;
        const auto aindaQuer = [&] {
            // The second question comes after the run: the person changed the profile meanwhile.
            if (++perguntas == 2 && c.mudarDuranteARenovacao) c.mudarDuranteARenovacao(perfil);
            return true;
        };
        const bool r = rodarNoRelogio([&] {
            return CertificacaoDeModelo::renovarRuntimeAposAtualizacao(aindaQuer, perfil, runtime, c.versao);
        });
        EXPECT_EQ(r, c.renovado);
        if (c.pedidos == 0) EXPECT_EQ(runtime.pedidos, 0);
        const Json& cc = perfil.modelInfo.at("gpt-9").at("certificacao_code");
        EXPECT_EQ(cc.at("estado"), c.renovado ? "aprovado" : "reprovado");
        EXPECT_EQ(perfil.modelInfo.at("gpt-9").at("context_window"), 131'072);
    }
}

namespace {

QByteArray sse(const Json& j) {
    return QByteArray::fromStdString(json::compacto(j));
}

QList<QByteArray> respostaDeTexto(const QString& texto) {
    return {sse({{"choices", {{{"index", 0}, {"delta", {{"content", texto.toStdString()}}}}}}}),
            sse({{"choices", {{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}}}}),
            "[DONE]"};
}

QList<QByteArray> respostaDeChamada(const QString& id, int rodada, const QString& valor) {
    const Json args{{"rodada", rodada}, {"valor", valor.toStdString()}};
    return {sse({{"choices",
                  {{{"index", 0},
                    {"delta",
                     {{"tool_calls",
                       {{{"index", 0},
                         {"id", id.toStdString()},
                         {"type", "function"},
                         {"function",
                          {{"name", "lumora_sonda_code"}, {"arguments", json::compacto(args)}}}}}}}}}}}}),
            sse({{"choices", {{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "tool_calls"}}}}}),
            "[DONE]"};
}

QString textoDe(const Json& m) {
    return m.contains("content") && m.at("content").is_string()
               ? QString::fromStdString(m.at("content").get<std::string>())
               : QString();
}

// An OpenAI-compatible server that plays a model following the certification, answering
// from what each request carries; `provaCerta` false makes it end with a made-up proof.
struct ModeloNoServidor {
    bool provaCerta = true;
    QStringList corposLongos;

    apoio::Roteiro operator()(const apoio::PedidoGravado& pedido) {
        const Json corpo = json::ler(pedido.corpo);
        const Json& msgs = corpo.at("messages");
        QString primeira, ultima;
        int resultados = 0;
        QString ultimoResultado;
        for (const auto& m : msgs) {
            if (m.value("role", "") == "system") continue;
            if (primeira.isEmpty()) primeira = textoDe(m);
            ultima = textoDe(m);
            if (m.value("role", "") == "tool") {
                ++resultados;
                ultimoResultado = textoDe(m);
            }
        }
        if (primeira.size() > 50'000) corposLongos << primeira;
        const auto marcador = QRegularExpression(u"(lumora-[0-9a-z]+)"_s).match(primeira).captured(1);
        if (corpo.contains("tools")) {
            if (resultados == 0) return apoio::Roteiro::eventos(respostaDeChamada(u"call_1"_s, 1, marcador));
            const Json r = json::ler(ultimoResultado);
            return apoio::Roteiro::eventos(respostaDeChamada(
                u"call_2"_s, 2, QString::fromStdString(r.at("proximo_desafio").get<std::string>())));
        }
        if (resultados == 2) {
            const Json r = json::ler(ultimoResultado);
            return apoio::Roteiro::eventos(respostaDeTexto(
                provaCerta ? QString::fromStdString(r.at("comprovante_final").get<std::string>())
                           : u"abc"_s));
        }
        if (primeira.startsWith(u"Inicie uma resposta longa") || primeira.startsWith(u"Conte lentamente")) {
            // A long answer: the first line at once, the rest never comes before the client gives up.
            apoio::Roteiro r = apoio::Roteiro::eventos(respostaDeTexto(u"1"_s).mid(0, 1));
            r.pedacos << apoio::Pedaco{600'000, "data: [DONE]\n\n"};
            return r;
        }
        if (ultima.startsWith(u"Após esta reconexão")) {
            const auto m = QRegularExpression(u"Memorize o código (\\S+) "_s).match(primeira);
            return apoio::Roteiro::eventos(respostaDeTexto(m.captured(1)));
        }
        if (primeira.startsWith(u"Memorize"))
            return apoio::Roteiro::eventos(respostaDeTexto(u"CONFIRMADO"_s));
        return apoio::Roteiro::eventos(respostaDeTexto(marcador)); // streaming and long context
    }
};

} // namespace

TEST(CertificacaoModelo, ModeloDeUmServidorCompativelNoLoopback) {
    for (const bool provaCerta : {true, false}) {
        SCOPED_TRACE(provaCerta ? "comprovante certo" : "comprovante inventado");
        apoio::ServidorSimulado servidor;
        ModeloNoServidor modelo;
        modelo.provaCerta = provaCerta;
        servidor.roteirizar("POST", u"/v1/chat/completions"_s,
                            [&modelo](const apoio::PedidoGravado& p) { return modelo(p); });
        OpenAiCompat transporte{u"1.0.0"_s};
        ProviderProfile perfil = perfilApi(Json(65'536));
        perfil.baseUrl = servidor.url() + u"/v1"_s;
        const auto v = rodarNoRelogio(
            [&] { return CertificacaoDeModelo::sondarCompleta(u"k"_s, u"modelo-x"_s, perfil, transporte); },
            100, 20);
        if (!provaCerta) {
            EXPECT_EQ(v.estado, EstadoCertificacaoCode::reprovado);
            EXPECT_EQ(v.motivo,
                      u"O modelo não finalizou com o comprovante produzido pela segunda execução."_s);
            // The tool round's three requests and the streamed short answer, nothing after them.
            EXPECT_EQ(servidor.pedidosEm(u"/v1/chat/completions"_s).size(), 4);
            EXPECT_TRUE(provaDe(v, ProvaCode::streaming).aprovado);
            continue;
        }
        ASSERT_EQ(v.estado, EstadoCertificacaoCode::aprovado) << v.motivo.toStdString();
        ASSERT_EQ(modelo.corposLongos.size(), 1);
        const QString marcador =
            QRegularExpression(u"(lumora-[0-9a-z]+)"_s).match(modelo.corposLongos.front()).captured(1);
        EXPECT_EQ(modelo.corposLongos.front(),
                  CertificacaoDeModelo::contextoParaLimiteParaTeste(65'536, marcador) +
                      u"\nResponda somente "_s + marcador + u'.');
        const Json& cc = perfil.modelInfo.at("modelo-x").at("certificacao_code");
        EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s)
                        .match(QString::fromStdString(cc.at("assinatura_ambiente").get<std::string>()))
                        .hasMatch());
    }
}

// A probe's sentence with figures or a failure's text reads in the interface's language, the
// figures and the failure as they were; a fixed sentence goes through the tables, and a text
// the program does not know stays as it is.
TEST(TextoDaProva, SentencesWithFiguresAreTranslatedWithTheirFigures) {
    const struct {
        const char* guardado;
        const char* en;
    } casos[] = {
        {"Janela declarada de 131072 tokens preservou o marcador com 57344 caracteres ASCII conservadores.",
         "The declared window of 131072 tokens kept the marker with 57344 conservative ASCII characters."},
        {"Janela mínima declarada de 65536 tokens preservou o marcador com 57344 caracteres ASCII conservadores.",
         "The declared minimum window of 65536 tokens kept the marker with 57344 conservative ASCII characters."},
        {"Sonda mínima Code preservou o marcador com 57344 caracteres ASCII conservadores. O cliente não informou "
         "o limite total de contexto.",
         "The minimal Code probe kept the marker with 57344 conservative ASCII characters. The client did not "
         "report its total context limit."},
        {"O limite configurado de 200000 tokens não foi comprovado.",
         "The configured limit of 200000 tokens was not confirmed."},
        {"Deadline de 3000 ms disparou e cancelou o stream em 12 ms.",
         "The 3000 ms deadline fired and cancelled the stream in 12 ms."},
        {"Stream cancelado em 7 ms.", "Stream cancelled in 7 ms."},
        {"Cancelamento falhou: connection reset by peer", "Cancelling failed: connection reset by peer"},
        {"A prova de timeout ainda não foi executada.", "The timeout probe has not run yet."},
        {"Uma frase que o programa não conhece.", "Uma frase que o programa não conhece."},
    };
    for (const auto& c : casos) {
        const QString guardado = QString::fromUtf8(c.guardado);
        Idioma::aplicar(u"pt"_s);
        EXPECT_EQ(certificacao_modelo::textoParaMostrar(guardado), guardado) << c.guardado;
        Idioma::aplicar(u"en"_s);
        EXPECT_EQ(certificacao_modelo::textoParaMostrar(guardado), QString::fromUtf8(c.en)) << c.guardado;
        Idioma::aplicar(u"ja"_s);
        // Japanese keeps every figure of the stored sentence.
        const QString ja = certificacao_modelo::textoParaMostrar(guardado);
        for (auto it = QRegularExpression(u"\\d+"_s).globalMatch(guardado); it.hasNext();) {
            const QString numero = it.next().captured();
            EXPECT_TRUE(ja.contains(numero)) << c.guardado << " -> " << ja.toStdString();
        }
    }
    apoio::refazerIdioma();
}
