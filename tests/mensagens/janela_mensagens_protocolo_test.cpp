/*
 * Pins down the contract between two processes that exchange JSON frames: how the second one is
 * started, how a value becomes one exact text, which frames are accepted and which arguments
 * commands take. A configuration goes out as three command-line switches and is read back from
 * them. A request checks its arguments and sequence number when built, is written as canonical
 * bytes, then decoded under a size limit and rebuilt with the same checks. Refusals are compared
 * by error code, and many cases sit just inside and just outside a limit, so moving that limit
 * breaks a check.
 */
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include "core/base/json.h"

#include <gtest/gtest.h>

namespace {
namespace p = janela_mensagens_protocolo;
using C = ComandoJanelaMensagens;
using Cod = CodigoJanelaMensagens;

// 64 lowercase hexadecimal digits, the form a token must have; cases below shorten, lengthen or
// upper-case it.
const QString tokenHex = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs;
const QString janela = u"--lumora-mensagens-window=1"_qs;
const QString porta = u"--lumora-mensagens-port=4711"_qs;
// Built from tokenHex during static initialisation, which follows the order of definition within a
// file, so it must stay below it.
const QString token = u"--lumora-mensagens-token="_qs + tokenHex;

// Parses first, so the kind of a number in the text, 1 or 1.0, reaches the writer as it was
// written.
std::string canonico(const char* texto) {
    return p::jsonCanonicoJanelaMensagens(json::ler(std::string_view(texto)));
}

// The code a step fails with, or none when it does not fail with a protocol error.
template <typename F> std::optional<Cod> codigoDe(F&& f) {
    // Only protocol errors become a code. Other exceptions escape and fail the test, so an empty
    // result means that the step finished.
    try {
        f();
    } catch (const ErroProtocoloJanelaMensagens& e) {
        return e.codigo();
    }
    return std::nullopt;
}

bool aceitos(C comando, const char* argumentos) {
    try {
        p::validarArgumentosJanelaMensagens(comando, json::ler(std::string_view(argumentos)));
        return true;
    } catch (const ErroProtocoloJanelaMensagens& e) {
        // Refused arguments must carry this one code; a refusal with another code still fails the
        // test.
        EXPECT_EQ(e.codigo(), Cod::protocolo);
        return false;
    }
}

// The size is that of the data before encoding: 65536 bytes become 87384 characters, four for
// every three bytes with the last group padded.
std::string base64De(qsizetype n, char byte = 'x') {
    return QByteArray(n, byte).toBase64().toStdString();
}
} // namespace

TEST(ArgumentosJanelaMensagens, TheThreeSwitchesInAnyOrder) {
    for (const QStringList& args : {QStringList{janela, porta, token}, QStringList{token, janela, porta},
                                    QStringList{porta, token, janela}}) {
        const auto c = p::analisarArgumentosJanelaMensagens(args);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->porta(), 4711);
        EXPECT_EQ(c->token(), tokenHex);
        EXPECT_EQ(c->texto(), u"ConfiguracaoJanelaMensagens(porta: 4711)");
        // What the opener writes reads back as the same configuration.
        EXPECT_EQ(p::analisarArgumentosJanelaMensagens(c->argumentos())->porta(), 4711);
        // Written in one fixed order, whichever order they were read in.
        EXPECT_EQ(c->argumentos(), (QStringList{janela, porta, token}));
    }
    // Both ends of the port range; 0 and 65536 are among the malformed cases.
    for (const char* n : {"1", "65535"})
        EXPECT_EQ(p::analisarArgumentosJanelaMensagens(
                      {janela, u"--lumora-mensagens-port="_qs + QString::fromLatin1(n), token})
                      ->porta(),
                  QString::fromLatin1(n).toInt());
}

TEST(ArgumentosJanelaMensagens, OtherArgumentsAreNotTheMessagesWindow) {
    // No value means that the start isn't for this window, which the caller must tell apart from
    // the exception thrown for malformed switches.
    for (const QStringList& args :
         {QStringList{}, QStringList{u"--segundo-plano"_qs}, QStringList{u"lumora://conversa/x"_qs}})
        EXPECT_FALSE(p::analisarArgumentosJanelaMensagens(args).has_value());
}

TEST(ArgumentosJanelaMensagens, MalformedSwitchesAreOneFormatError) {
    const QString tokenDe = u"--lumora-mensagens-token="_qs;
    // The switches are all or nothing: a missing, repeated or extra argument spoils the set. Ports
    // are judged as text too, so 08080 fails for its leading zero although 8080 is in range. An
    // upper-case window switch alone raises the error instead of counting as an unrelated
    // argument, so the odd spelling is noticed but not accepted.
    const QStringList casos[] = {
        {janela, porta, token, u"--segundo-plano"_qs},
        {janela, porta, token, u"lumora://mensagens/x"_qs},
        {janela, porta, porta},
        {u"--lumora-mensagens-window=2"_qs, porta, token},
        {u"--lumora-mensagens-window=true"_qs, porta, token},
        {u"--lumora-mensagens-window=0"_qs, porta, token},
        {janela, u"--lumora-mensagens-port=0"_qs, token},
        {janela, u"--lumora-mensagens-port=08080"_qs, token},
        {janela, u"--lumora-mensagens-port=123456"_qs, token},
        {janela, u"--lumora-mensagens-port=65536"_qs, token},
        {janela, u"--lumora-mensagens-port=99999"_qs, token},
        {janela, porta, u"--lumora-mensagens-token=a=b"_qs},
        {janela, porta, u"--lumora-mensagens-token=a b"_qs},
        {janela, porta, tokenDe + tokenHex.toUpper()},
        {janela, porta, tokenDe + tokenHex.left(63)},
        {janela, porta, tokenDe + tokenHex + u'0'},
        {janela, u"--LUMORA-MENSAGENS-PORT=4711"_qs, token},
        {u"--LUMORA-MENSAGENS-WINDOW=1"_qs},
        {janela, porta},
    };
    for (const QStringList& args : casos) {
        try {
            p::analisarArgumentosJanelaMensagens(args);
            // Reached only if nothing was thrown; it marks the case as failed and lets the loop go
            // on.
            ADD_FAILURE() << args.join(u' ').toStdString();
        } catch (const json::ErroDeFormato& e) {
            // One fixed text for all cases, so the message carries no part of the arguments, the
            // token included.
            EXPECT_STREQ(e.what(), "FormatException: janela_mensagens_argumentos");
        }
    }
}

TEST(ArgumentosJanelaMensagens, TheConfigurationChecksItselfAndKeepsTheTokenOffTheCommandLine) {
    // The names bound here hide the switches porta and token declared above. The constructor
    // refuses bad ports and tokens itself, so a configuration can't get past these rules by not
    // coming from the parser.
    for (const auto& [porta, token] : {std::pair{0, tokenHex}, std::pair{65536, tokenHex},
                                       std::pair{80, tokenHex.toUpper()}, std::pair{80, QString()}})
        EXPECT_THROW(ConfiguracaoJanelaMensagens(porta, token), json::ErroDeFormato);
    const auto a = ConfiguracaoJanelaMensagens::nova(4711);
    const auto b = ConfiguracaoJanelaMensagens::nova(4711);
    EXPECT_EQ(a.token().size(), 64);
    // Two configurations for the same port get different tokens, so the token can't be worked out
    // from the port.
    EXPECT_NE(a.token(), b.token());
    EXPECT_FALSE(a.texto().contains(a.token()));
    // The public arguments leave the token out. Whoever starts the window with them must hand over
    // argumentoSecreto by another route, whereas argumentos() holds all three switches.
    for (const QString& arg : a.argumentosPublicos())
        EXPECT_FALSE(arg.contains(a.token()));
    EXPECT_EQ(a.argumentoSecreto(), u"--lumora-mensagens-token="_qs + a.token());
}

TEST(JsonCanonicoJanelaMensagens, WritesOneTextForOneValue) {
    // Keys are sorted and spaces dropped, so equal values give equal text. Reals stay
    // recognisable: 1.0 keeps its fraction and negative zero its sign. Plain notation still covers
    // 1e-6 and 1e20, while 1e-7 and 1e21 switch to an exponent, with a plus sign when it is
    // positive. In the key-order case U+1F600 starts with the UTF-16 unit 0xD83D, which is below
    // 0xE000.
    const std::pair<const char*, const char*> casos[] = {
        {R"({"b": 1, "a": [true, null, 2.5]})", R"({"a":[true,null,2.5],"b":1})"},
        {"[1.0, -0.0, 0.0, 2, -7]", "[1.0,-0.0,0.0,2,-7]"},
        {"[1e21, 1e-7, 1e20, 1e-6, 123456.789, 0.1, 1.5e300, -2.5e-10]",
         "[1e+21,1e-7,100000000000000000000.0,0.000001,123456.789,0.1,1.5e+300,-2.5e-10]"},
        {R"(["a/b", "\"\\", "\b\t\n\f\r", "\u0001\u001f", "ç日本😀"])",
         R"(["a/b","\"\\","\b\t\n\f\r","\u0001\u001f","ç日本😀"])"},
        // UTF-16 order: U+E000 comes after a character beyond U+FFFF, though its UTF-8 is lower.
        {"{\"\uE000\": 1, \"\U0001F600\": 2, \"z\": 3, \"A\": 4}",
         "{\"A\":4,\"z\":3,\"\U0001F600\":2,\"\uE000\":1}"},
        {R"({"a": {}, "b": []})", R"({"a":{},"b":[]})"},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(canonico(entrada), saida) << entrada;
    // Integers stay integers and reals stay reals on the way back.
    const Json lido = json::ler(std::string_view(canonico(R"({"i": 1, "r": 1.0})")));
    EXPECT_TRUE(lido["i"].is_number_integer());
    EXPECT_TRUE(lido["r"].is_number_float());
}

TEST(JsonCanonicoJanelaMensagens, RefusesWhatCannotTravel) {
    Json fundo = Json::array();
    // Starts as one empty array and wraps it 21 times, giving 22 nested arrays. fundo[0] peels off
    // the outer one and leaves 21, with 20 of them below the top.
    for (int i = 0; i < 21; ++i)
        fundo = Json::array({fundo});
    // 21 levels below the top value are one too many; 20 are written.
    EXPECT_EQ(codigoDe([&] { p::jsonCanonicoJanelaMensagens(fundo); }), Cod::protocolo);
    EXPECT_FALSE(codigoDe([&] { p::jsonCanonicoJanelaMensagens(fundo[0]); }));
    // Infinity, NaN and raw binary have no JSON notation. The byte ff can't occur in UTF-8, and ed
    // a0 80 would encode a lone surrogate, which UTF-8 forbids.
    for (const Json& v : {Json(std::numeric_limits<double>::infinity()), Json(std::nan("")),
                          Json(std::string("\xff")), Json(std::string("\xed\xa0\x80")), Json::binary({1, 2})})
        EXPECT_EQ(codigoDe([&] { p::jsonCanonicoJanelaMensagens(v); }), Cod::protocolo);
}

TEST(QuadroJanelaMensagens, DecodesOnlyAWholeWellFormedObject) {
    // The limit defaults to the one for requests; the last check passes the larger one for
    // responses.
    const auto decodificar = [](const std::string& s, qint64 limite = p::maiorPedido) {
        return codigoDe([&] { p::decodificarQuadroJanelaMensagens(QByteArray::fromStdString(s), limite); });
    };
    // A name may recur at another depth; only a repeat within the same object is refused.
    EXPECT_FALSE(decodificar(R"({"a": {"a": 1}})"));
    EXPECT_EQ(decodificar(R"({"a": 1, "a": 2})"), Cod::protocolo);
    EXPECT_EQ(decodificar(R"({"a": 1, "\u0061" : 2})"), Cod::protocolo);
    EXPECT_EQ(decodificar(R"({"x": [{"k": 1, "k" : 2}]})"), Cod::protocolo);
    EXPECT_FALSE(decodificar(R"({"x": ["k", "k"]})"));
    // The escaped quote must not end the string, or the rest of it would be taken for structure.
    EXPECT_FALSE(decodificar(R"({"x": "a\"b", "y": "a\"b"})"));
    // The outer object counts as a level, so n gives one object and n - 1 arrays.
    const auto aninhado = [](int n) {
        return "{\"a\":" + std::string(n - 1, '[') + std::string(n - 1, ']') + "}";
    };
    EXPECT_FALSE(decodificar(aninhado(20)));
    EXPECT_EQ(decodificar(aninhado(21)), Cod::protocolo);
    // Top-level values that aren't objects, cut-off text, surplus braces and invalid UTF-8 share
    // one code. The byte c3 needs a continuation byte after it, and 28 isn't one.
    for (const std::string s : std::initializer_list<std::string>{
             "[1]", "\"t\"", "3", "{\"a\":", "{\"a\":\"x}", "}", "{\"a\":1}}",
             std::string("{\"a\":\"\xc3\x28\"}"), std::string("{\"a\":\"\xed\xa0\x80\"}")})
        EXPECT_EQ(decodificar(s), Cod::protocolo) << s;
    // An empty frame breaks the size rule, not the syntax rule.
    EXPECT_EQ(decodificar(""), Cod::tamanho);
    // The wrapper {"a":""} takes 8 bytes, so this frame has exactly the largest size allowed for a
    // request.
    const std::string grande = "{\"a\":\"" + std::string(p::maiorPedido - 8, 'x') + "\"}";
    ASSERT_EQ(qint64(grande.size()), p::maiorPedido);
    EXPECT_FALSE(decodificar(grande));
    // One trailing space tips it over. The next line accepts the same bytes under the response
    // limit, which shows that the size and not the space was refused.
    EXPECT_EQ(decodificar(grande + " "), Cod::tamanho);
    EXPECT_FALSE(decodificar(grande + " ", p::maiorResposta));
}

TEST(QuadroJanelaMensagens, RequestsAreBuiltCheckedAndFrozen) {
    const PedidoJanelaMensagens pedido(json::ler(std::string_view(R"({"limite": 40, "antes": 0})")), C::ler,
                                       7);
    // Holds the command and its sorted arguments but no sequence number, so the same action sent
    // under two numbers has the same text.
    EXPECT_EQ(pedido.conteudoCanonico(), R"(["ler",{"antes":0,"limite":40}])");
    EXPECT_EQ(p::jsonCanonicoJanelaMensagens(pedido.paraJson()),
              R"({"argumentos":{"antes":0,"limite":40},"comando":"ler","seq":7,"versao":1})");
    // The frame read back is the same request.
    const auto lido = PedidoJanelaMensagens::deJson(
        p::decodificarQuadroJanelaMensagens(p::bytesCanonicos(pedido.paraJson())));
    EXPECT_EQ(lido.seq(), 7);
    EXPECT_EQ(lido.comando(), C::ler);
    EXPECT_EQ(lido.conteudoCanonico(), pedido.conteudoCanonico());

    // 1.0 travels as a real number, so a rule that wants an integer refuses it.
    EXPECT_EQ(
        codigoDe([] { PedidoJanelaMensagens(json::ler(std::string_view(R"({"limite": 2.0})")), C::ler, 1); }),
        Cod::protocolo);
    // Valid numbers run from 1 to maiorSeq, both included; outside that range the code is
    // sequencia, not protocolo.
    for (qint64 seq : {qint64(0), qint64(-1), p::maiorSeq + 1})
        EXPECT_EQ(codigoDe([&] { PedidoJanelaMensagens(Json::object(), C::abrir, seq); }), Cod::sequencia);
    EXPECT_FALSE(codigoDe([] { PedidoJanelaMensagens(Json::object(), C::abrir, p::maiorSeq); }));

    // A frame needs exactly its four fields, with the version as the integer 1. A sequence number
    // of the wrong type is a protocol error, but an integer out of range is a sequence error, even
    // one too large for a signed 64-bit integer. The last case shows that arguments are checked
    // against the command while the frame is read.
    const std::pair<const char*, Cod> quadros[] = {
        {R"({"versao": 2, "seq": 1, "comando": "abrir", "argumentos": {}})", Cod::protocolo},
        {R"({"versao": 1.0, "seq": 1, "comando": "abrir", "argumentos": {}})", Cod::protocolo},
        {R"({"versao": 1, "seq": 1, "comando": "abrir", "argumentos": {}, "x": 1})", Cod::protocolo},
        {R"({"versao": 1, "seq": 1, "comando": "abrir"})", Cod::protocolo},
        {R"({"versao": 1, "seq": 0, "comando": "abrir", "argumentos": {}})", Cod::sequencia},
        {R"({"versao": 1, "seq": 18446744073709551615, "comando": "abrir", "argumentos": {}})",
         Cod::sequencia},
        {R"({"versao": 1, "seq": "1", "comando": "abrir", "argumentos": {}})", Cod::protocolo},
        {R"({"versao": 1, "seq": 1, "comando": "Abrir", "argumentos": {}})", Cod::protocolo},
        {R"({"versao": 1, "seq": 1, "comando": "abrir", "argumentos": []})", Cod::protocolo},
        {R"({"versao": 1, "seq": 1, "comando": "abrir", "argumentos": {"x": 1}})", Cod::protocolo},
    };
    for (const auto& [q, codigo] : quadros)
        EXPECT_EQ(codigoDe([&] { PedidoJanelaMensagens::deJson(json::ler(std::string_view(q))); }), codigo)
            << q;
}

TEST(QuadroJanelaMensagens, ResponsesCarryDataOnlyWhenOk) {
    const auto ler = [](const char* q) {
        return RespostaJanelaMensagens::deJson(json::ler(std::string_view(q)));
    };
    const auto semDados = ler(R"({"versao": 1, "seq": 3, "estado": "ok"})");
    EXPECT_EQ(semDados.estado(), EstadoRespostaJanelaMensagens::ok);
    EXPECT_EQ(semDados.dados(), nullptr);
    // Sequence 0 is valid in a response, though a request can't use it.
    const auto recusa = ler(R"({"versao": 1, "seq": 0, "estado": "rejeitada", "codigo": "filaCheia"})");
    EXPECT_EQ(recusa.codigo(), Cod::filaCheia);
    EXPECT_EQ(p::jsonCanonicoJanelaMensagens(recusa.paraJson()),
              R"({"codigo":"filaCheia","estado":"rejeitada","seq":0,"versao":1})");
    const RespostaJanelaMensagens ok(5, EstadoRespostaJanelaMensagens::ok, std::nullopt, Json::object());
    EXPECT_EQ(p::jsonCanonicoJanelaMensagens(ok.paraJson()),
              R"({"dados":{},"estado":"ok","seq":5,"versao":1})");
    // An ok response without data is written with an explicit null, while the refusal above has no
    // dados key at all.
    EXPECT_EQ(p::jsonCanonicoJanelaMensagens(
                  RespostaJanelaMensagens(5, EstadoRespostaJanelaMensagens::ok).paraJson()),
              R"({"dados":null,"estado":"ok","seq":5,"versao":1})");

    // An absent codigo is fine, but an explicit null is not. A sequence number out of range gives
    // protocolo here, whereas in a request it gives sequencia.
    for (const char* q : {
             R"({"versao": 1, "seq": 3, "estado": "rejeitada", "dados": {}})",
             R"({"versao": 1, "seq": 3, "estado": "ok", "extra": 1})",
             R"({"versao": 1, "seq": 3, "estado": "ok", "codigo": null})",
             R"({"versao": 1, "seq": 3, "estado": "ok", "codigo": "outro"})",
             R"({"versao": 1, "seq": 3, "estado": "pronto"})",
             R"({"versao": 1, "seq": -1, "estado": "ok"})",
             R"({"versao": 1, "seq": 2147483649, "estado": "ok"})",
             R"({"seq": 3, "estado": "ok"})",
         })
        EXPECT_EQ(codigoDe([&] { ler(q); }), Cod::protocolo) << q;
    // The constructor keeps the reader's rule too: a state other than ok can't be built with data.
    EXPECT_THROW(
        RespostaJanelaMensagens(1, EstadoRespostaJanelaMensagens::incerta, Cod::prazo, Json::object()),
        ErroProtocoloJanelaMensagens);
}

TEST(QuadroJanelaMensagens, NamesAndErrorTexts) {
    // Adding or removing a command changes this count, so the number must be updated with the
    // catalogue.
    EXPECT_EQ(p::comandos().size(), 49);
    // Each name must lead back to its own command, which also proves that no two commands in the
    // list share a name.
    for (C c : p::comandos())
        EXPECT_EQ(p::comandoDe(p::nome(c)), c);
    EXPECT_EQ(p::nome(Cod::aceiteConfirmado), u"aceiteConfirmado");
    EXPECT_EQ(p::codigoDe(u"clienteFechado"_qs), Cod::clienteFechado);
    EXPECT_STREQ(ErroProtocoloJanelaMensagens(Cod::tamanho).what(), "janela_mensagens_tamanho");
    EXPECT_STREQ(ComandoJanelaMensagensRecusado(Cod::conflito).what(), "janela_mensagens_recusado_conflito");
    EXPECT_STREQ(ComandoJanelaMensagensConsumido().what(), "janela_mensagens_aceite_confirmado");
}

TEST(CatalogoJanelaMensagens, EachCommandAcceptsOnlyItsArguments) {
    // 65536 bytes is the largest part accepted; the next string holds one byte more.
    const std::string maximo = base64De(65'536);
    const std::string demais = base64De(65'537);
    // Two bytes encode to eHk= and this option drops the padding, leaving eHk.
    const std::string semPreenchimento =
        QByteArray("xy").toBase64(QByteArray::OmitTrailingEquals).toStdString();
    // These three bytes encode to -__- here and to +//+ in the standard alphabet. Three bytes need
    // no padding, so the alphabet alone decides the refusal.
    const std::string urlSegura =
        QByteArray("\xfb\xff\xfe", 3).toBase64(QByteArray::Base64UrlEncoding).toStdString();
    const auto parte = [](const std::string& b64, int indice = 0) {
        return R"({"uploadcap": "up_1", "indice": )" + std::to_string(indice) + R"(, "bytesBase64": ")" +
               b64 + "\"}";
    };
    // The quotes belong to the JSON text; the id itself has 512 characters, and the next one 513.
    const std::string id512 = "\"" + std::string(512, 'i') + "\"";
    const std::string id513 = "\"" + std::string(513, 'i') + "\"";
    // Tags are distinct: n = 2 gives ["e0","e1"]. The comma goes before each tag but the first,
    // which keeps the list valid JSON.
    const auto etiquetas = [](int n) {
        std::string s = R"({"etiquetas": [)";
        for (int i = 0; i < n; ++i)
            s += (i ? ",\"e" : "\"e") + std::to_string(i) + "\"";
        return s + "]}";
    };
    struct Caso {
        C comando;
        std::string argumentos;
        bool aceito;
    };
    // Neighbouring rows differ in one point, which is then the rule under test. The largest antes
    // is 2 to the power 53, up to which a double holds every integer exactly. The victory hand
    // passes only with its variation selector. Emptiness depends on the command: atribuir takes an
    // empty capacidade and encaminhar doesn't. An anexoIniciar total of 16777217 is one byte over
    // 16 MiB.
    const Caso casos[] = {
        {C::abrir, "{}", true},
        {C::abrir, R"({"x": 1})", false},
        {C::ler, "{}", true},
        {C::ler, R"({"antes": 0})", true},
        {C::ler, R"({"limite": 200, "antes": 9007199254740992})", true},
        {C::ler, R"({"limite": 0})", false},
        {C::ler, R"({"limite": 201})", false},
        {C::ler, R"({"limite": 2.0})", false},
        {C::ler, R"({"limite": null})", false},
        {C::ler, R"({"antes": 9007199254740993})", false},
        {C::fixar, R"({"mensagemId": ""})", true},
        {C::reagir, R"({"mensagemId": "m1", "emoji": ""})", true},
        {C::reagir, R"({"mensagemId": "m1", "emoji": "✌️"})", true},
        {C::reagir, R"({"mensagemId": "m1", "emoji": "✌"})", false},
        {C::reagir, R"({"mensagemId": "m1", "emoji": "🦄"})", false},
        {C::reagir, R"({"mensagemId": "", "emoji": ""})", false},
        {C::guardarRascunho, R"({"texto": ""})", false},
        {C::guardarRascunho, R"({"texto": "", "textoEsperado": ""})", true},
        {C::guardarRascunho, R"({"texto": "a\u0000", "textoEsperado": ""})", false},
        {C::etiquetar, etiquetas(80), true},
        {C::etiquetar, etiquetas(81), false},
        {C::etiquetar, R"({"etiquetas": [""]})", false},
        {C::etiquetar, R"({"etiquetas": []})", true},
        {C::anexoParte, parte(maximo), true},
        {C::anexoParte, parte(demais), false},
        {C::anexoParte, parte(""), false},
        {C::anexoParte, parte(semPreenchimento), false},
        {C::anexoParte, parte(urlSegura), false},
        {C::anexoParte, parte("!!!!"), false},
        {C::anexoParte, parte(base64De(3), 255), true},
        {C::anexoParte, parte(base64De(3), 256), false},
        {C::anexoIniciar, R"({"nome": "a.png", "mime": "image/png", "total": 1})", true},
        {C::anexoIniciar, R"({"nome": "dir/a.png", "mime": "image/png", "total": 1})", false},
        {C::anexoIniciar, R"({"nome": "a.png", "mime": "Image/PNG", "total": 1})", false},
        {C::anexoIniciar, R"({"nome": "a.png", "mime": "image/png", "total": 16777217})", false},
        {C::anexoIniciar, R"({"nome": "a.png", "mime": "image/png", "total": 5, "legenda": "", "voz": true})",
         true},
        {C::verificarEnvio, R"({"mensagemId": )" + id512 + "}", true},
        {C::verificarEnvio, R"({"mensagemId": )" + id513 + "}", false},
        {C::verificarEnvio, R"({"mensagemId": "a\tb"})", false},
        {C::verificarEnvio, R"({"mensagemId": "a\u007fb"})", false},
        {C::atendimentoEnviarResposta,
         R"({"idOferecido": "r1", "chaveDaTentativa": "0123456789abcdef01234567"})", true},
        {C::atendimentoEnviarResposta,
         R"({"idOferecido": "r1", "chaveDaTentativa": "0123456789ABCDEF01234567"})", false},
        {C::atribuir, R"({"capacidade": ""})", true},
        {C::encaminhar, R"({"mensagemId": "m", "capacidade": ""})", false},
        {C::encaminhar, R"({"mensagemId": "m", "capacidade": "a.b"})", false},
        {C::definirModo, R"({"modo": "automatico"})", true},
        {C::definirModo, R"({"modo": "Automatico"})", false},
        {C::digitando, R"({"ativo": true, "estado": "gravando", "ultima": ""})", true},
        {C::digitando, R"({"ativo": 1})", false},
        {C::obterMidia, R"({"mensagemId": "m", "inicio": 0, "limite": 65536})", true},
        {C::obterMidia, R"({"mensagemId": "m", "inicio": 0, "limite": 65537})", false},
        {C::atendimentoRegistrarConsentimento,
         R"({"ativo": true, "fonte": ")" + std::string(121, 'f') + R"(", "evidencia": ""})", false},
        {C::enviarModelo, R"({"capacidade": "c", "variaveis": ["", "x"]})", true},
    };
    // The failure text cuts arguments at 120 characters, because the largest attachment parts run
    // to tens of thousands.
    for (const Caso& c : casos)
        EXPECT_EQ(aceitos(c.comando, c.argumentos.c_str()), c.aceito)
            << p::nome(c.comando).toStdString() << " " << c.argumentos.substr(0, 120);
}

TEST(CatalogoJanelaMensagens, WaitLimitsAddTwoSeconds) {
    using std::chrono::seconds;
    // Limits differ by command. With the two seconds from the test's name taken off, ler has 5 and
    // resumir 150, so a change to a command's own limit must be repeated here.
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::ler), seconds(7));
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::resumir), seconds(152));
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::enviarAnexo), seconds(92));
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::verificarEnvio), seconds(22));
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::enviarTexto), seconds(27));
    EXPECT_EQ(p::limiteEsperaComandoJanelaMensagens(C::atendimentoEstado), seconds(52));
}
