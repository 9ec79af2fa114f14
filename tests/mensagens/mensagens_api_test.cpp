// The messaging API client and its session guard, and the channel messengers' identities,
// rules and paths, against the account server's messaging stand-in.

#include "mensagens/mensagens_api.h"

#include "mensagens/caixa_unificada.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"
#include "mensagens_apoio.h"

#include "apoio/vigia_da_interface.h"
#include "core/base/erros.h"
#include "core/rede/transport_erro.h"

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Runs the request to its end and turns the outcome into text, so a test can compare failures with
// a plain string. The ErroDeEstado handler has to stay ahead of the general one, so that its own
// message is returned rather than what(). Anything thrown that is not a std::exception passes
// straight through.
template <class T> QString falhaDoPedido(QCoro::Task<T>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // A request that succeeds yields this marker, so a test that expected a failure shows a
    // readable mismatch instead of an empty string.
    return u"(sem falha)"_s;
}

class MensagensApiTeste : public MensagensBase {};

// The account is cleared before the session is captured. The empty request list shows that the
// refusal is decided locally and does not come from a server reply.
TEST_F(MensagensApiTeste, SemContaFalhaPedindoEntrarENadaSai) {
    conta.conta.clear();
    const QString falha =
        falhaDoPedido(MensagensApi::pedir(MensagensApi::capturarSessao(), u"GET"_s, u"/"_s));
    EXPECT_EQ(falha, u"Entre na sua conta Lumora para usar Mensagens.");
    EXPECT_TRUE(servidor.servidor.pedidos().isEmpty());
}

// Covers a switch while the request is in flight: the server has it and is still holding the reply
// when the account changes. The caller must get the account error and must not see the data
// fetched for the previous account.
TEST_F(MensagensApiTeste, TrocaDeContaDuranteOPedidoDaContaMudouNuncaAResposta) {
    servidor.servidor.roteirizar("GET", u"/v1/zu/mensagens/lento"_s, [](const apoio::PedidoGravado&) {
        apoio::Roteiro r = apoio::Roteiro::json(200, R"({"segredo":"da ana"})");
        // The reply headers are held for 5,000 ms, which leaves room to change the account between
        // the request's arrival and its answer.
        r.segurarCabecaMs = 5'000;
        return r;
    });
    auto pedido = MensagensApi::pedir(MensagensApi::capturarSessao(), u"GET"_s, u"/lento"_s);
    // Two optionals keep the outcomes apart: the test can tell that no answer was delivered as
    // well as that the error was raised.
    std::optional<QString> falha;
    std::optional<Json> resposta;
    auto espera = [&]() -> QCoro::Task<> {
        try {
            resposta = co_await std::move(pedido);
        } catch (const ErroDeEstado& e) {
            falha = e.mensagem();
        }
    }();
    // The switch must wait until the server has recorded the request. Changing the account earlier
    // would test a request stopped before it left, which is a different path.
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.servidor.pedidos().isEmpty(); }, 20'000));
    conta.conta = u"bia"_s;
    // 6,000 ms goes past the 5,000 ms hold, so the answer has had time to come in and is turned
    // down because of the account.
    avancar(6'000, 500);
    aguardar(std::move(espera));
    EXPECT_FALSE(resposta.has_value());
    EXPECT_EQ(falha, u"A conta mudou. Abra a conversa novamente.");
}

TEST_F(MensagensApiTeste, DuasChamadasLeemAChaveUmaVezEEsquecerLeDeNovo) {
    // Reads are counted as a difference from this starting value, so key reads made earlier by the
    // fixture do not affect the result.
    const int antes = conta.leituras;
    aguardar(MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s, u"/aparelho"_s, Json::object()));
    aguardar(MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s, u"/aparelho"_s, Json::object()));
    // Each call captures its own session, yet two requests cost one key read, so the key is kept
    // between sessions of the same account.
    EXPECT_EQ(conta.leituras - antes, 1);
    const auto pedidos = servidor.mensagens.pedidos("POST", u"/aparelho"_s);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-de-ana");
    // A session taken before `esquecer` is stale for good.
    const SessaoDeMensagens velha = MensagensApi::capturarSessao();
    MensagensApi::esquecer();
    EXPECT_FALSE(velha.atual());
    // This session is captured after the reset, so the request goes through, but the key has to be
    // read again and the total rises from 1 to 2.
    aguardar(MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s, u"/aparelho"_s, Json::object()));
    EXPECT_EQ(conta.leituras - antes, 2);
}

// A body this large is encoded on a worker (a 5 MB attachment becomes about 7 MB of text).
Json corpoGrande(qint64 caracteres) {
    // The letter A is valid Base64 and needs no JSON escaping, so the encoded text is the
    // requested length plus a few bytes for the names and punctuation. The count must not be
    // negative, because it is cast to an unsigned size.
    return Json{{"nome", "anexo.bin"}, {"dados", std::string(static_cast<size_t>(caracteres), 'A')}};
}

TEST_F(MensagensApiTeste, NadaSaiSobUmaContaQueMudouEnquantoOCorpoEraCodificado) {
    struct Caso {
        const char* nome;
        std::vector<qint64> corpos; // in the order asked; 0 is a small body
        // How many of the case's requests the server should have recorded, whatever error the
        // caller was given.
        qsizetype chegam;
    };
    // Asked before the switch, a small body has left by the time the call returns; a large one is
    // still being encoded, and what was asked after it waits behind it.
    const std::vector<Caso> casos{
        {"pequeno", {0}, 1},
        {"grande", {400'000}, 0},
        {"pequeno atrás de um grande", {400'000, 0}, 0},
        {"pequeno antes de um grande", {0, 400'000}, 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The previous case ended on the other account, so each pass has to return to this one
        // before asking.
        conta.conta = u"ana"_s;
        // Each case gets its own path, so its count excludes requests from earlier cases. Spaces
        // become hyphens: "pequeno antes de um grande" ends in anexos-pequeno-antes-de-um-grande.
        const QString caminho =
            u"/v1/zu/mensagens/anexos-"_s + QString::fromLatin1(caso.nome).replace(u' ', u'-');
        servidor.servidor.roteirizar("POST", caminho, apoio::Roteiro::json(200, "{}"));
        std::vector<QCoro::Task<Json>> pedidos;
        // All requests are created, each with a session of the first account, before any is
        // awaited. The scripted path is absolute while the client takes one relative to the
        // messaging prefix, so the prefix is cut off here.
        for (const qint64 n : caso.corpos)
            pedidos.push_back(MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s,
                                                  caminho.mid(QStringLiteral("/v1/zu/mensagens").size()),
                                                  n ? corpoGrande(n) : Json{{"nome", "a"}}));
        // The switch comes before the event loop is run again for these requests, so an encoding
        // result can only be handled once the account has already changed.
        conta.conta = u"bia"_s;
        // Every caller gets the account error, including the one whose small body already reached
        // the server: the send cannot be undone, but its answer is still withheld.
        for (auto& p : pedidos)
            EXPECT_EQ(falhaDoPedido(std::move(p)), u"A conta mudou. Abra a conversa novamente.");
        // Runs the event loop a little longer, so a request that slipped out late would be
        // included in the count below.
        girar(50);
        // Order decides the count: {400000, 0} gives 0 because the small body waits behind the
        // large one, while {0, 400000} gives 1 because the small one went first.
        EXPECT_EQ(servidor.servidor.pedidosEm(caminho).size(), caso.chegam);
        // A request that did leave must carry the key of the account it was asked under, not of
        // the one active now.
        for (const auto& p : servidor.servidor.pedidosEm(caminho))
            EXPECT_EQ(p.cabecalho("Authorization"), "Bearer chave-de-ana");
    }
}

TEST_F(MensagensApiTeste, UmCorpoDeAnexoSaiInteiroSemSegurarAInterface) {
    const QString caminho = u"/v1/zu/mensagens/grande"_s;
    servidor.servidor.roteirizar("POST", caminho, apoio::Roteiro::json(200, R"({"ok":true})"));
    // A 5,242,880-byte file in Base64, the largest the attachments catalogue takes.
    const qint64 caracteres = (5'242'880 + 2) / 3 * 4;
    Json corpo = corpoGrande(caracteres);
    // A small request goes first so that one-off work, such as reading the key, is finished before
    // the measurement starts.
    aguardar(
        MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s, u"/grande"_s, Json{{"nome", "a"}}));
    // The watch starts after the large body has been built, so creating that string on this thread
    // is not counted against the client.
    apoio::VigiaDaInterface vigia;
    const Json resposta = aguardar(
        MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_s, u"/grande"_s, std::move(corpo)));
    // The longest stall is read before the checks below, because they parse and rebuild about 7 MB
    // on this same thread and would spoil the figure.
    EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
        << vigia.resumo().toStdString();
    EXPECT_EQ(resposta, Json({{"ok", true}}));
    const auto pedidos = servidor.servidor.pedidosEm(caminho);
    ASSERT_EQ(pedidos.size(), 2);
    // The body was moved into the request, so an equal one is built again for the comparison.
    // Index 1 is the large request; index 0 is the small one sent first.
    EXPECT_EQ(json::ler(pedidos[1].corpo), corpoGrande(caracteres));
    EXPECT_EQ(pedidos[1].cabecalho("Content-Type"), "application/json");
}

// Only status 200 counts as a finished file. 204 and 206 are also success codes, but an empty or
// partial body must not be handed over as the report.
TEST_F(MensagensApiTeste, ArquivoSoComStatus200ESemContaPedeEntrar) {
    const QString caminho = u"/v1/zu/mensagens/relatorio"_s;
    servidor.servidor.roteirizarEmSequencia("GET", caminho,
                                            {apoio::Roteiro::json(200, "a;b\n1;2\n"),
                                             apoio::Roteiro::json(204, ""),
                                             apoio::Roteiro::json(206, "parte")});
    const MensagensApi::Consulta query{{u"de"_s, u"2026-12-01"_s}};
    EXPECT_EQ(aguardar(mensagens_api::baixarDeMensagens(u"/relatorio"_s, query)), QByteArray("a;b\n1;2\n"));
    const auto pedidos = servidor.servidor.pedidosEm(caminho);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].consulta, u"de=2026-12-01");
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-de-ana");
    // The two passes use up the remaining scripted replies, 204 and then 206, and both must give
    // the same failure text.
    for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(falhaDoPedido(mensagens_api::baixarDeMensagens(u"/relatorio"_s, query)),
                  u"Não consegui gerar o arquivo agora.");
    // A download without an account has its own wording, shorter than the one an ordinary request
    // gives.
    conta.conta.clear();
    EXPECT_EQ(falhaDoPedido(mensagens_api::baixarDeMensagens(u"/relatorio"_s, query)),
              u"Entre na sua conta Lumora.");
}

// The text is chosen in order: a non-blank message from the server's JSON, then the exception's
// own text. A state error shows its message, and an unrelated exception gets the generic sentence,
// so its internal text stays hidden.
TEST(TextoDoErroDeMensagens, MensagemDoServidorSoQuandoNaoEmBranco) {
    using mensagens_api::textoDoErroDeMensagens;
    // Taking the error by value as auto keeps its concrete type, which is the type
    // make_exception_ptr stores and the function under test can tell apart.
    const auto de = [](auto e) { return textoDoErroDeMensagens(std::make_exception_ptr(e)); };
    EXPECT_EQ(de(LlmException(u"texto próprio"_s, 400, u"x"_s, Json{{"message", "   "}})), u"texto próprio");
    EXPECT_EQ(de(LlmException(u"texto próprio"_s, 400, u"x"_s, Json{{"message", "Conta sem acesso"}})),
              u"Conta sem acesso");
    EXPECT_EQ(de(ErroDeEstado(u"estado"_s)), u"estado");
    EXPECT_EQ(de(std::runtime_error("x")), u"Não consegui falar com o servidor. Tente de novo.");
}

// A choice taken from a list that expired or was already used is not a server failure: the
// person is told to open the list again, which is the only way it can work.
TEST(TextoDoErroDeMensagens, AnExpiredOrUsedChoiceAsksForTheListAgain) {
    using mensagens_api::textoDoErroDeMensagens;
    // Two argument error codes share this text. The third case uses a different code to show that
    // argument errors in general still fall back to the server sentence.
    const QString deNovo = u"Esta opção expirou ou já foi usada. Abra a lista de novo e escolha outra vez."_s;
    const QString servidor = u"Não consegui falar com o servidor. Tente de novo."_s;
    const struct {
        const char* nome;
        std::exception_ptr erro;
        QString texto;
    } casos[] = {
        {"expired", std::make_exception_ptr(ErroDeArgumento(u"opcao_expirada"_s)), deNovo},
        {"used or never offered", std::make_exception_ptr(ErroDeArgumento(u"opcao_nao_oferecida"_s)), deNovo},
        {"another argument error", std::make_exception_ptr(ErroDeArgumento(u"pagina_invalida"_s)), servidor},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(textoDoErroDeMensagens(c.erro), c.texto);
    }
}

// ---- Messengers

class MensageirosTeste : public MensagensBase {};

// A channel without its own messenger gets a generic one that uses the channel id as its name,
// built anew on each call. A known channel returns the same registered object each time.
TEST(MensageirosIdentidade, GenericoParaOutroCanalERegistroFixo) {
    const auto email = Mensageiros::de(u"email"_s);
    EXPECT_EQ(email->canal(), u"email");
    EXPECT_EQ(email->nome(), u"email");
    EXPECT_EQ(email->icone(), u"forum");
    EXPECT_EQ(email->cor(), qRgb(0x64, 0x74, 0x8B));
    const auto outro = Mensageiros::de(u"email"_s);
    // Both pointers are still held here, so different addresses prove two separate objects and not
    // reused memory.
    EXPECT_NE(email.get(), outro.get());
    EXPECT_EQ(outro->cor(), email->cor());
    EXPECT_EQ(Mensageiros::de(u"whatsapp"_s).get(), Mensageiros::de(u"whatsapp"_s).get());
    EXPECT_EQ(Mensageiros::de(u"whatsapp"_s)->cor(), qRgb(0x25, 0xD3, 0x66));
    // The plus sign is added to an id made of digits; one such as "abc" is shown unchanged.
    EXPECT_EQ(Mensageiros::de(u"whatsapp"_s)->rotuloDoId(u"5511987654321"_s), u"+5511987654321");
    EXPECT_EQ(Mensageiros::de(u"whatsapp"_s)->rotuloDoId(u"abc"_s), u"abc");
    // The attachment type is matched without regard to case, so "IMAGE/png" is accepted.
    EXPECT_TRUE(Mensageiros::de(u"instagram"_s)->aceitaTipoAnexo(u"IMAGE/png"_s));
    EXPECT_FALSE(Mensageiros::de(u"instagram"_s)->aceitaTipoAnexo(u"application/pdf"_s));
}

// Both ids are percent-encoded as single path segments: a colon becomes %3A, a slash %2F and a
// plus sign %2B. Without that, an id could change which route the request reaches.
TEST(MensageirosCaminho, IdsDaContaEDaConversaVaoCodificados) {
    struct Caso {
        QString conta, conversa, esperado;
    };
    const Caso casos[] = {
        {u"whatsapp:1"_s, u"5511"_s, u"/conta/whatsapp%3A1/conversa/5511"_s},
        {u"whatsapp:1"_s, u"a/b+c"_s, u"/conta/whatsapp%3A1/conversa/a%2Fb%2Bc"_s},
        // An account id that would climb or cut the path stays one segment.
        {u"whatsapp:1/../../fila"_s, u"x"_s, u"/conta/whatsapp%3A1%2F..%2F..%2Ffila/conversa/x"_s},
        {u"site:a?b#c"_s, u"x"_s, u"/conta/site%3Aa%3Fb%23c/conversa/x"_s},
    };
    for (const Caso& c : casos) {
        ContaMensageiro conta;
        conta.id = c.conta;
        EXPECT_EQ(Mensageiro::_base(conta, c.conversa), c.esperado) << c.conta.toStdString();
    }
    // Dots are left as they are by percent-encoding, so an id of just ".." would still act as a
    // parent step in the path. It has to be refused with an exception.
    ContaMensageiro ponto;
    ponto.id = u".."_s;
    EXPECT_ANY_THROW(Mensageiro::_base(ponto, u"x"_s));
}

// Repeats the encoding check on a real request. The message id and the device id travel in the
// JSON body, so only the account and conversation ids need to be made fit for the path.
TEST_F(MensageirosTeste, MarcarLidaChegaAoServidorNumSoSegmento) {
    ContaMensageiro c = ContaMensageiro::deMapa(contaWhats(u"whatsapp:1/../x"_s));
    aguardar(Mensageiros::de(u"whatsapp"_s)
                 ->marcarLida(MensagensApi::capturarSessao(), c, u"55/11"_s, u"wamid.9"_s, u"aparelho-1"_s));
    const auto pedidos = servidor.servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    // The target is compared in its encoded form, since a decoded one would hide whether the
    // slashes were sent as separators.
    EXPECT_EQ(pedidos[0].alvo, "/v1/zu/mensagens/conta/whatsapp%3A1%2F..%2Fx/conversa/55%2F11/lida");
    EXPECT_EQ(json::ler(pedidos[0].corpo), (Json{{"ultima", "wamid.9"}, {"aparelho", "aparelho-1"}}));
}

TEST(MensageirosReacao, SoWhatsappComIdWamidPapelQueEscreveERecurso) {
    const auto whats = Mensageiros::de(u"whatsapp"_s);
    // Builds an account with a chosen role and list of features, so each check below can vary one
    // of them.
    const auto contaCom = [](const QString& papel, Json recursos) {
        Json m = contaWhats(u"whatsapp:1"_s, papel);
        m["recursos_mensagens"] = std::move(recursos);
        return ContaMensageiro::deMapa(m);
    };
    MensagemMsg m;
    m.conta_id = u"whatsapp:1"_s;
    m.id = u"wamid.1"_s;
    m.texto = u"oi"_s;
    // The accepted case. The message carries the same account id as the account, and its own id
    // starts with "wamid.". The refusals that follow take away the writing role, the feature, the
    // channel, the id form and the visible message in turn.
    EXPECT_TRUE(whats->podeReagir(contaCom(u"responder"_s, Json::array({"reagir"})), m));
    EXPECT_FALSE(whats->podeReagir(contaCom(u"ver"_s, Json::array({"reagir"})), m));
    EXPECT_FALSE(whats->podeReagir(contaCom(u"dono"_s, Json::array({"enviar"})), m));
    EXPECT_FALSE(
        Mensageiros::de(u"instagram"_s)->podeReagir(contaCom(u"dono"_s, Json::array({"reagir"})), m));
    // A message with a pending id does not have the "wamid." form, so it cannot be reacted to yet
    // even though everything else allows it.
    MensagemMsg pendente = m;
    pendente.id = u"pendente-1"_s;
    EXPECT_FALSE(whats->podeReagir(contaCom(u"dono"_s, Json::array({"reagir"})), pendente));
    MensagemMsg nota = m;
    nota.interna = true;
    EXPECT_FALSE(whats->podeReagir(contaCom(u"dono"_s, Json::array({"reagir"})), nota));
}

TEST(MensageirosSite, SoAsTresCaixasDaPonteContam) {
    const auto site = [](const QString& id, bool ponte) {
        return ContaMensageiro::deMapa(
            Json{{"id", json::js(id)}, {"canal", "site"}, {"bridge_chatwoot", ponte}});
    };
    // Both the inbox id and the bridge flag must match. "site:cw.2.4" fails with the flag set, so
    // a shared prefix is not enough, and "site:cw.2.3" fails once the flag is off.
    EXPECT_TRUE(envio_chatwoot::caixaSiteChatwoot(site(u"site:cw.2.3"_s, true)));
    EXPECT_TRUE(envio_chatwoot::caixaSiteChatwoot(site(u"site:cw.2.7"_s, true)));
    EXPECT_FALSE(envio_chatwoot::caixaSiteChatwoot(site(u"site:cw.2.4"_s, true)));
    EXPECT_FALSE(envio_chatwoot::caixaSiteChatwoot(site(u"site:cw.2.3"_s, false)));
}

} // namespace

namespace {

TEST(CaixaUnificada, FixadasPrimeiroDepoisAtividadeDepoisChave) {
    // Rooms are built from JSON and channel conversations from the struct below. Their activity
    // comes from different fields, "atividade" and ultimo_em, but is compared on one scale.
    const auto sala = [](const char* id, qint64 atividade, bool fixada) {
        return ConversaDaCaixa{
            Json{{"id", id}, {"nome", "Sala"}, {"atividade", atividade}, {"fixada", fixada}}};
    };
    const auto conversa = [](const QString& id, qint64 ultimo) {
        ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, id);
        c.ultimo_em = ultimo;
        return c;
    };
    // Each input list is given in the opposite order to the expected result, so merely joining
    // them would fail. Conversation b at 300 comes before the tie at 100 between a and s1, and s2
    // leads with only 10 because it is pinned.
    const auto lista = caixa_unificada::juntarCaixas({conversa(u"a"_s, 100), conversa(u"b"_s, 300)},
                                                     {sala("s1", 100, false), sala("s2", 10, true)});
    QStringList chaves;
    for (const ConversaUnificada& c : lista)
        chaves << c.chave();
    // A pinned room with older activity stays on top; equal activity goes by key ("canal:" first).
    EXPECT_EQ(chaves, (QStringList{u"equipe:s2"_s, u"canal:whatsapp:1|b"_s, u"canal:whatsapp:1|a"_s,
                                   u"equipe:s1"_s}));
    EXPECT_TRUE(lista[0].fixada());
    EXPECT_EQ(lista[0].nome(), u"Sala");
    EXPECT_FALSE(lista[1].fixada());
}

} // namespace
