// The channel messengers' rules and sends (attachments, reactions, templates, forwarding,
// media), the helpdesk-bridge text sends of a website chat, and the AI attendant's take-over,
// hand-back, modes and labels, against the account server's messaging stand-in.

#include "mensagens/mensageiros.h"

#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/banco/midia_mensagens.h"
#include "mensagens_apoio.h"

#include "core/base/erros.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

template <class T> QString falhaDe(QCoro::Task<T>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const LlmException& e) {
        return u"http "_s + QString::number(e.status.value_or(0));
    } catch (const std::exception& e) {
        return u"formato: "_s + QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

MensagemMsg mensagem(const QString& conta, const QString& tipo, const QString& texto,
                     const QString& midia = {}, const QString& mime = {}) {
    MensagemMsg m;
    m.conta_id = conta;
    m.conversa_id = u"5511"_s;
    m.id = u"wamid.1"_s;
    m.tipo = tipo;
    m.texto = texto;
    m.midia_id = midia;
    m.midia_mime = mime;
    return m;
}

// ---- Rules of each channel

TEST(MensageirosCapacidades, CadaCanalComSuasRegras) {
    struct Caso {
        QString canal;
        bool encaminha, anexos, audio, janela, humano7, modelos, inicia;
        QString rotuloDeDigitos, rotuloDeLetras;
    };
    const Caso casos[] = {
        {u"whatsapp"_s, true, true, true, true, false, true, true, u"+5511"_s, u"abc"_s},
        {u"line"_s, false, false, false, false, false, false, false, {}, {}},
        {u"telegram"_s, false, true, true, false, false, false, false, {}, {}},
        {u"messenger"_s, true, true, true, true, true, false, false, {}, {}},
        {u"instagram"_s, true, true, true, true, true, false, false, {}, {}},
        {u"site"_s, true, true, true, false, false, false, false, {}, {}},
        {u"email"_s, false, true, true, false, false, false, true, u"5511"_s, u"abc"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.canal.toStdString());
        const auto m = Mensageiros::de(c.canal);
        EXPECT_EQ(m->permiteEncaminhar(), c.encaminha);
        EXPECT_EQ(m->aceitaAnexos(), c.anexos);
        EXPECT_EQ(m->aceitaAudio(), c.audio);
        EXPECT_EQ(m->janelaDe24h(), c.janela);
        EXPECT_EQ(m->respostaHumanaEm7Dias(), c.humano7);
        EXPECT_EQ(m->usaModelos(), c.modelos);
        EXPECT_EQ(m->iniciaConversa(), c.inicia);
        EXPECT_EQ(m->rotuloDoId(u"5511"_s), c.rotuloDeDigitos);
        EXPECT_EQ(m->rotuloDoId(u"abc"_s), c.rotuloDeLetras);
        EXPECT_EQ(m->aceitaTipoAnexo(u"application/pdf"_s), c.anexos && c.canal != u"instagram");
    }
}

TEST(MensageirosCapacidades, QuemPodeSerEncaminhado) {
    const auto whats = Mensageiros::de(u"whatsapp"_s);
    const auto insta = Mensageiros::de(u"instagram"_s);
    const auto line = Mensageiros::de(u"line"_s);
    const auto telegram = Mensageiros::de(u"telegram"_s);
    const QString w = u"whatsapp:1"_s;
    EXPECT_TRUE(whats->podeEncaminhar(mensagem(w, u"text"_s, u"oi"_s)));
    EXPECT_FALSE(whats->podeEncaminhar(mensagem(w, u"text"_s, u"   "_s)));
    EXPECT_TRUE(whats->podeEncaminhar(mensagem(w, u"document"_s, {}, u"m1"_s, u"application/pdf"_s)));
    EXPECT_TRUE(whats->podeEncaminhar(mensagem(w, u"audio"_s, {}, u"m1"_s, u"audio/ogg"_s)));
    EXPECT_FALSE(whats->podeEncaminhar(mensagem(w, u"sticker"_s, {}, u"m1"_s, u"image/webp"_s)));
    EXPECT_FALSE(whats->podeEncaminhar(mensagem(w, u"image"_s, {}, {}, u"image/png"_s)));
    MensagemMsg nota = mensagem(w, u"text"_s, u"nota"_s);
    nota.interna = true;
    EXPECT_FALSE(whats->podeEncaminhar(nota));
    // Instagram: no documents, images in any case of letters.
    EXPECT_FALSE(insta->podeEncaminhar(mensagem(w, u"document"_s, {}, u"m1"_s, u"image/png"_s)));
    EXPECT_TRUE(insta->podeEncaminhar(mensagem(w, u"image"_s, {}, u"m1"_s, u"IMAGE/PNG"_s)));
    EXPECT_FALSE(insta->podeEncaminhar(mensagem(w, u"image"_s, {}, u"m1"_s, u"application/pdf"_s)));
    EXPECT_FALSE(line->podeEncaminhar(mensagem(w, u"text"_s, u"oi"_s)));
    EXPECT_FALSE(telegram->podeEncaminhar(mensagem(w, u"text"_s, u"oi"_s)));
}

// ---- Sends against the stand-in

class MensageirosEnvios : public MensagensBase {
protected:
    static ContaMensageiro whats(const QString& id = u"whatsapp:1"_s, const QString& papel = u"dono"_s) {
        Json m = contaWhats(id, papel);
        m["recursos_mensagens"] = Json::array({"reagir"});
        return ContaMensageiro::deMapa(m);
    }
    static ContaMensageiro site(const QString& id, bool ponte = true) {
        return ContaMensageiro::deMapa(Json{
            {"id", json::js(id)}, {"canal", "site"}, {"bridge_chatwoot", ponte}, {"papel", "responder"}});
    }
    static SessaoDeMensagens sessao() { return MensagensApi::capturarSessao(); }
    static Mensageiro::Anexo anexo(QByteArray bytes, const QString& mime = u"image/png"_s) {
        Mensageiro::Anexo a;
        a.bytes = std::move(bytes);
        a.mime = mime;
        a.nome = u"foto.png"_s;
        a.legenda = u"veja"_s;
        return a;
    }
    static const QString kPrefixo;
};

const QString MensageirosEnvios::kPrefixo = u"/v1/zu/mensagens"_s;

TEST_F(MensageirosEnvios, UmAnexoVaiEmBase64ComAsChavesNaOrdemEVoltaComoMensagem) {
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\1\2", 11);
    Mensageiro::Anexo voz = anexo(bytes, u"audio/ogg"_s);
    voz.voz = true;
    const MensagemMsg m =
        aguardar(Mensageiros::de(u"whatsapp"_s)
                     ->enviarAnexo(sessao(), whats(), u"55+11"_s, voz, u"aparelho-1"_s, true));
    const auto pedidos = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/55+11/anexo"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].alvo, "/v1/zu/mensagens/conta/whatsapp%3A1/conversa/55%2B11/anexo");
    const Json corpo = json::ler(pedidos[0].corpo);
    QStringList chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"tag"_s, u"dados"_s, u"tipo"_s, u"nome"_s, u"legenda"_s, u"voz"_s,
                                   u"aparelho"_s}));
    EXPECT_EQ(corpo["tag"], "HUMAN_AGENT");
    EXPECT_EQ(corpo["dados"], bytes.toBase64().toStdString());
    EXPECT_EQ(servidor.mensagens.anexosRecebidos, QList<QByteArray>{bytes});
    EXPECT_EQ(m.midia_mime, u"audio/ogg");
    EXPECT_TRUE(m.voz);
    EXPECT_EQ(m.conversa_id, u"55+11");

    // Without the human-agent flag and the voice flag, neither key goes.
    aguardar(Mensageiros::de(u"whatsapp"_s)
                 ->enviarAnexo(sessao(), whats(), u"5511"_s, anexo(bytes), u"aparelho-1"_s, false));
    const Json segundo =
        json::ler(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/anexo"_s)[0].corpo);
    EXPECT_FALSE(segundo.contains("tag"));
    EXPECT_FALSE(segundo.contains("voz"));
}

TEST_F(MensageirosEnvios, AnexoRecusadoOuRespostaMalFormadaFalhaENadaSeGuarda) {
    const QString caminho = u"/conta/whatsapp:1/conversa/5511/anexo"_s;
    struct Caso {
        int status;
        QByteArray corpo;
        QString falha;
    };
    const Caso casos[] = {
        {413, R"({"error":{"message":"grande demais"}})", u"http 413"_s},
        {404, R"({"error":{"message":"conversa desconhecida"}})", u"http 404"_s},
        {200, "isto não é json", u"formato"_s},
        {200, R"({"mensagem":"texto no lugar do objeto"})", u"formato"_s},
        {200, R"([1,2,3])", u"formato"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo.toStdString());
        servidor.mensagens.falhar("POST", caminho, {c.status}, c.corpo);
        const QString falha =
            falhaDe(Mensageiros::de(u"whatsapp"_s)
                        ->enviarAnexo(sessao(), whats(), u"5511"_s, anexo("abc"), u"aparelho-1"_s, false));
        EXPECT_TRUE(falha.startsWith(c.falha)) << falha.toStdString();
    }
    // Nothing was stored by the messenger: the store holds no conversation of that account.
    EXPECT_FALSE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
}

TEST_F(MensageirosEnvios, UmAnexoTem90SegundosEDepoisFalha) {
    servidor.servidor.roteirizar("POST", kPrefixo + u"/conta/whatsapp:1/conversa/5511/anexo"_s,
                                 [](const apoio::PedidoGravado&) {
                                     apoio::Roteiro r = apoio::Roteiro::json(200, "{}");
                                     r.segurarCabecaMs = 300'000;
                                     return r;
                                 });
    auto envio = Mensageiros::de(u"whatsapp"_s)
                     ->enviarAnexo(sessao(), whats(), u"5511"_s, anexo("abc"), u"aparelho-1"_s, false);
    std::optional<QString> falha;
    auto espera = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(envio);
            falha = u"(sem falha)"_s;
        } catch (const std::exception&) {
            falha = u"falhou"_s;
        }
    }();
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.servidor.pedidos().isEmpty(); }, 20'000));
    // Past the 25 s every other request gets, the attachment still waits.
    avancar(60'000, 1'000);
    EXPECT_FALSE(falha.has_value());
    avancar(31'000, 1'000);
    aguardar(std::move(espera));
    EXPECT_EQ(falha, std::optional<QString>(u"falhou"_s));
}

TEST_F(MensageirosEnvios, CadaEnvioFalhaComORecusadoOuMalFormadoSemSeDarPorFeito) {
    const auto whatsapp = Mensageiros::de(u"whatsapp"_s);
    using Chamada = std::function<QCoro::Task<>()>;
    const auto ignorar = [](auto tarefa) -> QCoro::Task<> { co_await std::move(tarefa); };
    MensagemMsg alvo = mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s);
    struct Envio {
        const char* nome;
        QByteArray metodo;
        QString caminho;
        Chamada chamar;
    };
    const Envio envios[] = {
        {"texto", "POST", u"/conta/whatsapp:1/conversa/5511/texto"_s,
         [&] {
             return ignorar(whatsapp->enviarTexto(estado(), sessao(), whats(), u"5511"_s, u"oi"_s,
                                                  u"aparelho-1"_s, Mensageiro::OpcoesDoTexto{}));
         }},
        {"modelo", "POST", u"/conta/whatsapp:1/conversa/5511/modelo"_s,
         [&] {
             return ignorar(whatsapp->enviarModelo(sessao(), whats(), u"5511"_s, u"aparelho-1"_s, u"pt_BR"_s,
                                                   u"oi"_s, u"Oi"_s, {}));
         }},
        {"reacao", "POST", u"/conta/whatsapp:1/conversa/5511/reacao"_s,
         [&] { return whatsapp->reagir(sessao(), whats(), alvo, u"👍"_s, u"aparelho-1"_s); }},
        {"modelos", "GET", u"/conta/whatsapp:1/modelos"_s,
         [&] { return ignorar(whatsapp->modelosTodos(sessao(), whats())); }},
        {"criar", "POST", u"/conta/whatsapp:1/modelos"_s,
         [&] {
             return ignorar(whatsapp->criarModelo(sessao(), whats(), Json{{"nome", "x"}}));
         }},
        {"nova", "POST", u"/conta/whatsapp:1/conversas"_s,
         [&] { return ignorar(whatsapp->novaConversa(sessao(), whats(), u"5511"_s)); }},
    };
    const std::pair<int, QByteArray> falhas[] = {
        {413, R"({"error":{"message":"grande demais"}})"},
        {404, R"({"error":{"message":"não existe"}})"},
        {200, "{\"mensagem\": {\"id\": "},
    };
    for (const Envio& e : envios)
        for (const auto& [status, corpo] : falhas) {
            SCOPED_TRACE(std::string(e.nome) + " " + std::to_string(status));
            servidor.mensagens.falhar(e.metodo, e.caminho, {status}, corpo);
            EXPECT_NE(falhaDe(e.chamar()), u"(sem falha)");
        }
    // Nothing of those sends reached the store.
    EXPECT_FALSE(aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s)).has_value());
}

TEST_F(MensageirosEnvios, SoAsCaixasDaPonteRecusamAnexosNoSiteEmIngles) {
    Idioma::aplicar(u"es"_s);
    const QString falha = falhaDe(Mensageiros::de(u"site"_s)->enviarAnexo(
        sessao(), site(u"site:cw.2.3"_s), u"12"_s, anexo("abc"), u"aparelho-1"_s, false));
    Idioma::aplicar(u"pt"_s);
    EXPECT_EQ(falha, u"This channel accepts text messages.");
    EXPECT_TRUE(servidor.mensagens.anexosRecebidos.isEmpty());
    // 2.4 is no bridged inbox: its attachment goes the ordinary way.
    aguardar(Mensageiros::de(u"site"_s)->enviarAnexo(sessao(), site(u"site:cw.2.4"_s), u"12"_s, anexo("abc"),
                                                     u"aparelho-1"_s, false));
    EXPECT_EQ(servidor.mensagens.anexosRecebidos.size(), 1);
}

TEST_F(MensageirosEnvios, ReacaoSoQuandoPermitidaEConfirmada) {
    const auto whatsapp = Mensageiros::de(u"whatsapp"_s);
    MensagemMsg m = mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s);
    m.conversa_id = u"a+b"_s;
    aguardar(whatsapp->reagir(sessao(), whats(), m, u"👍"_s, u"aparelho-1"_s));
    const auto pedidos = servidor.servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].alvo, "/v1/zu/mensagens/conta/whatsapp%3A1/conversa/a%2Bb/reacao");
    EXPECT_EQ(json::ler(pedidos[0].corpo),
              (Json{{"alvo", "wamid.1"}, {"emoji", "👍"}, {"aparelho", "aparelho-1"}}));

    // A role that only reads never reaches the server; an answer without "ok" true fails.
    EXPECT_EQ(
        falhaDe(whatsapp->reagir(sessao(), whats(u"whatsapp:1"_s, u"ver"_s), m, u"👍"_s, u"aparelho-1"_s)),
        u"Reação indisponível.");
    EXPECT_EQ(servidor.servidor.pedidos().size(), 1);
    EXPECT_EQ(falhaDe(Mensageiros::de(u"telegram"_s)->reagir(sessao(), whats(), m, u"👍"_s, u"aparelho-1"_s)),
              u"Reação indisponível.");
    servidor.mensagens.reacaoOk = false;
    EXPECT_EQ(falhaDe(whatsapp->reagir(sessao(), whats(), m, u"👍"_s, u"aparelho-1"_s)),
              u"Reação indisponível.");
}

TEST_F(MensageirosEnvios, ModelosListadosCriadosEnviadosEApagados) {
    const auto whatsapp = Mensageiros::de(u"whatsapp"_s);
    servidor.mensagens.modelos.insert(
        u"whatsapp:1"_s,
        Json{{"aviso", "2 aguardam aprovação"},
             {"modelos",
              Json::array(
                  {Json{{"nome", "boas_vindas"}, {"idioma", "pt_BR"}, {"variaveis", 1}, {"suportado", true}},
                   "não é um mapa", 7, Json{{"nome", "aviso"}}})}});
    const ModelosDaConta aprovados = aguardar(whatsapp->modelos(sessao(), whats()));
    EXPECT_EQ(aprovados.aviso, u"2 aguardam aprovação");
    ASSERT_EQ(aprovados.modelos.size(), 2u);
    EXPECT_EQ(aprovados.modelos[0].nome(), u"boas_vindas");
    EXPECT_EQ(aprovados.modelos[0].variaveis(), 1);
    EXPECT_TRUE(aprovados.modelos[0].suportado());
    EXPECT_FALSE(aprovados.modelos[1].suportado());
    EXPECT_EQ(aguardar(whatsapp->modelosTodos(sessao(), whats())).size(), 2u);
    const auto listas = servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/modelos"_s);
    ASSERT_EQ(listas.size(), 2);
    EXPECT_EQ(listas[0].consulta, u"");
    EXPECT_EQ(listas[1].consulta, u"todos=1");

    // "modelos" that is not a list fails; absent is an empty list.
    servidor.mensagens.modelos.insert(u"whatsapp:1"_s, Json{{"modelos", Json{{"a", 1}}}});
    EXPECT_TRUE(falhaDe(whatsapp->modelosTodos(sessao(), whats())).startsWith(u"formato"));
    servidor.mensagens.modelos.insert(u"whatsapp:1"_s, Json::object());
    EXPECT_TRUE(aguardar(whatsapp->modelosTodos(sessao(), whats())).empty());

    // A created template keeps what was sent with the server's keys laid over it.
    const ModeloDeMensagem criado =
        aguardar(whatsapp->criarModelo(sessao(), whats(), Json{{"nome", "oferta"}, {"estado", "rascunho"}}));
    EXPECT_EQ(criado.mapa, (Json{{"nome", "oferta"}, {"estado", "PENDING"}, {"id", "modelo-1"}}));

    const MensagemMsg enviada =
        aguardar(whatsapp->enviarModelo(sessao(), whats(), u"5511"_s, u"aparelho-1"_s, u"pt_BR"_s,
                                        u"boas_vindas"_s, u"Olá, Bia"_s, {u"Bia"_s}));
    EXPECT_EQ(enviada.texto, u"Olá, Bia");
    EXPECT_EQ(
        json::ler(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/modelo"_s)[0].corpo),
        (Json{{"nome", "boas_vindas"},
              {"idioma", "pt_BR"},
              {"variaveis", Json::array({"Bia"})},
              {"previa", "Olá, Bia"},
              {"aparelho", "aparelho-1"}}));

    aguardar(whatsapp->apagarModelo(sessao(), whats(), u"promo/../x"_s));
    QList<QByteArray> apagados;
    for (const apoio::PedidoGravado& p : servidor.servidor.pedidos())
        if (p.metodo == "DELETE") apagados << p.alvo;
    EXPECT_EQ(apagados, QList<QByteArray>{"/v1/zu/mensagens/conta/whatsapp%3A1/modelos/promo%2F..%2Fx"});
}

TEST_F(MensageirosEnvios, MidiaBaixadaSoComStatus200EDentroDoTeto) {
    const auto whatsapp = Mensageiros::de(u"whatsapp"_s);
    servidor.mensagens.midias.insert(u"m&1#2"_s, QByteArray("bytes da foto"));
    EXPECT_EQ(aguardar(whatsapp->baixarMidia(sessao(), whats(), u"m&1#2"_s)), QByteArray("bytes da foto"));
    const auto pedidos = servidor.servidor.pedidosEm(kPrefixo + u"/conta/whatsapp:1/midia"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].consulta, u"id=m%261%232");
    EXPECT_EQ(pedidos[0].cabecalho("Authorization"), "Bearer chave-de-ana");

    EXPECT_EQ(falhaDe(whatsapp->baixarMidia(sessao(), whats(), u"outra"_s)),
              u"A plataforma não entregou este arquivo.");
    // One byte over the cap is never taken.
    servidor.mensagens.midias.insert(u"grande"_s, QByteArray(MensagensApi::kMaiorMidia + 1, 'x'));
    EXPECT_EQ(falhaDe(whatsapp->baixarMidia(sessao(), whats(), u"grande"_s)),
              u"A plataforma não entregou este arquivo.");
    conta.conta.clear();
    EXPECT_EQ(falhaDe(whatsapp->baixarMidia(sessao(), whats(), u"m&1#2"_s)), u"Entre na sua conta Lumora.");
}

TEST_F(MensageirosEnvios, MidiaObtidaUmaVezDoServidorEDepoisDoAparelho) {
    servidor.mensagens.midias.insert(u"m1"_s, QByteArray("foto"));
    const auto baixadas = [this] {
        return servidor.servidor.pedidosEm(kPrefixo + u"/conta/whatsapp:1/midia"_s).size();
    };
    const QByteArray chave = banco()->chaveDaMidia();
    EXPECT_EQ(aguardar(midia_mensagens::obterMidia(sessao(), chave, whats(), u"m1"_s)), QByteArray("foto"));
    EXPECT_EQ(aguardar(midia_mensagens::obterMidia(sessao(), chave, whats(), u"m1"_s)), QByteArray("foto"));
    EXPECT_EQ(baixadas(), 1);
    // The same media id of another account is another medium.
    servidor.mensagens.midias.clear();
    EXPECT_EQ(falhaDe(midia_mensagens::obterMidia(sessao(), chave, whats(u"whatsapp:2"_s), u"m1"_s)),
              u"A plataforma não entregou este arquivo.");
    EXPECT_EQ(baixadas(), 1);
}

TEST_F(MensageirosEnvios, EncaminharTextoOuMidiaSegueAsRegrasDoDestino) {
    const auto messenger = Mensageiros::de(u"messenger"_s);
    const ContaMensageiro origem = whats();
    const ContaMensageiro destino =
        ContaMensageiro::deMapa(Json{{"id", "messenger:9"}, {"canal", "messenger"}, {"papel", "responder"}});
    ConversaMsg alvo = ConversaMsg::nova(u"messenger:9"_s, u"p/1"_s);
    alvo.ultima_entrada_em = agoraS() - 60;
    const std::function<bool()> sempre = [] { return true; };

    const MensagemMsg texto = aguardar(
        messenger->encaminhar(estado(), sessao(), origem, mensagem(u"whatsapp:1"_s, u"text"_s, u"preço?"_s),
                              destino, alvo, sempre, u"aparelho-1"_s));
    EXPECT_EQ(texto.texto, u"preço?");
    ASSERT_EQ(servidor.mensagens.pedidos("POST", u"/conta/messenger:9/conversa/p/1/texto"_s).size(), 1);

    // A voice note goes as an attachment with its flag, its medium downloaded from the source.
    servidor.mensagens.midias.insert(u"voz-1"_s, QByteArray("OggS..."));
    MensagemMsg voz = mensagem(u"whatsapp:1"_s, u"audio"_s, {}, u"voz-1"_s, u"audio/ogg"_s);
    voz.voz = true;
    aguardar(messenger->encaminhar(estado(), sessao(), origem, voz, destino, alvo, sempre, u"aparelho-1"_s));
    const auto anexos = servidor.mensagens.pedidos("POST", u"/conta/messenger:9/conversa/p/1/anexo"_s);
    ASSERT_EQ(anexos.size(), 1);
    const Json corpo = json::ler(anexos[0].corpo);
    EXPECT_EQ(corpo["nome"], "arquivo");
    EXPECT_EQ(corpo["voz"], true);
    EXPECT_EQ(servidor.mensagens.anexosRecebidos, QList<QByteArray>{QByteArray("OggS...")});

    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDe(messenger->encaminhar(estado(), sessao(), origem,
                                            mensagem(u"whatsapp:1"_s, u"image"_s, {}, u"x"_s), destino, alvo,
                                            sempre, u"aparelho-1"_s)),
              u"Tipo de mídia indisponível.");
    EXPECT_EQ(falhaDe(messenger->encaminhar(estado(), sessao(), whats(u"whatsapp:1"_s, u"ver"_s),
                                            mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s), destino, alvo,
                                            sempre, u"aparelho-1"_s)),
              u"Encaminhamento indisponível.");
    // A target record of another account, or a target of another channel.
    EXPECT_EQ(falhaDe(messenger->encaminhar(
                  estado(), sessao(), origem, mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s), destino,
                  ConversaMsg::nova(u"messenger:8"_s, u"p"_s), sempre, u"aparelho-1"_s)),
              u"Encaminhamento indisponível.");
    EXPECT_EQ(
        falhaDe(Mensageiros::de(u"instagram"_s)
                    ->encaminhar(estado(), sessao(), origem, mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s),
                                 destino, alvo, sempre, u"aparelho-1"_s)),
        u"Encaminhamento indisponível.");
    ConversaMsg fechada = alvo;
    fechada.ultima_entrada_em = agoraS() - 25 * 3600;
    EXPECT_EQ(falhaDe(messenger->encaminhar(estado(), sessao(), origem,
                                            mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s), destino, fechada,
                                            sempre, u"aparelho-1"_s)),
              u"A janela de resposta deste contato está fechada.");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    // Whoever asked no longer stands behind the forward: before anything, or once the medium
    // came down, nothing is sent.
    const auto pedidosAntes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDe(messenger->encaminhar(
                  estado(), sessao(), origem, mensagem(u"whatsapp:1"_s, u"text"_s, u"oi"_s), destino, alvo,
                  [] { return false; }, u"aparelho-1"_s)),
              u"A conta mudou. Abra a conversa novamente.");
    EXPECT_EQ(servidor.servidor.pedidos().size(), pedidosAntes);
    bool aindaVale = true;
    servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/midia"_s,
                                 [&aindaVale](const apoio::PedidoGravado&) {
                                     aindaVale = false;
                                     return apoio::Roteiro::json(200, "OggS...");
                                 });
    EXPECT_EQ(falhaDe(messenger->encaminhar(
                  estado(), sessao(), origem, voz, destino, alvo, [&aindaVale] { return aindaVale; },
                  u"aparelho-1"_s)),
              u"A conta mudou. Abra a conversa novamente.");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/messenger:9/conversa/p/1/anexo"_s).size(), 1);
}

// ---- Website chat through the helpdesk bridge

class EnvioDaPonte : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        carregarCom(Json::array({Json{
            {"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "responder"}}}));
    }
    ContaMensageiro caixa() const { return *estado().conta(u"site:cw.2.3"_s); }
    QCoro::Task<MensagemMsg> enviar(const QString& texto, const QString& conversa = u"42"_s) {
        return Mensageiros::de(u"site"_s)->enviarTexto(estado(), MensagensApi::capturarSessao(), caixa(),
                                                       conversa, texto, u"aparelho-1"_s,
                                                       Mensageiro::OpcoesDoTexto{});
    }
    std::optional<MensagemMsg> guardada(const QString& id) {
        return aguardar(banco()->mensagem(u"site:cw.2.3"_s, id));
    }
    QList<apoio::PedidoGravado> posts() const {
        return servidor.mensagens.pedidos("POST", u"/conta/site:cw.2.3/conversa/42/texto"_s);
    }
    static QString kPrefixo() { return apoio::MensagensDaConta::prefixo(); }
    static QString kPrefixoTexto() { return kPrefixo() + u"/conta/site:cw.2.3/conversa/42/texto"_s; }
};

TEST_F(EnvioDaPonte, UmEnvioConfirmadoFicaEnviadoNoAparelho) {
    const MensagemMsg m = aguardar(enviar(u"Olá! Em que posso ajudar?"_s));
    EXPECT_EQ(m.status, u"sent");
    EXPECT_TRUE(m.erro.isEmpty());
    ASSERT_FALSE(EnvioSiteChatwoot::operacaoParaTeste(m.id).isEmpty()) << m.id.toStdString();
    ASSERT_EQ(posts().size(), 1);
    const Json corpo = json::ler(posts()[0].corpo);
    EXPECT_EQ(corpo["operacao_id"], EnvioSiteChatwoot::operacaoParaTeste(m.id).toStdString());
    EXPECT_EQ(corpo["bridge_chatwoot_v1"], true);
    EXPECT_EQ(corpo["aparelho"], "aparelho-1");
    const auto g = guardada(m.id);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->status, u"sent");
    EXPECT_EQ(g->por_id, u"ana");
    EXPECT_EQ(g->autor_tipo, u"humano");
}

TEST_F(EnvioDaPonte, OQueOServidorRelataDecideOEstadoGuardado) {
    struct Caso {
        QString estado;
        QString status;
    };
    const Caso casos[] = {
        {u"recusada"_s, u"failed"_s},
        {u"em_envio"_s, u"uncertain"_s},
        {u"incerta"_s, u"uncertain"_s},
        {u"estranho"_s, u"uncertain"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado.toStdString());
        servidor.mensagens.estadoDaOperacao = c.estado;
        const MensagemMsg m = aguardar(enviar(u"oi"_s));
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(guardada(m.id)->status, c.status);
        EXPECT_FALSE(m.erro.isEmpty());
    }
}

TEST_F(EnvioDaPonte, FalhaDoPostOuRelatorioForjadoDeixaIncertaEAConsultaResolveSemReenviar) {
    // A report of another operation (replayed), a confirmation of another conversation (forged),
    // a confirmed message already "delivered" and a refusal carrying a message are no outcome.
    const QByteArray forjados[] = {
        R"({"ok":true,"operacao":{"id":"00000000-0000-4000-8000-000000000000","estado":"recusada"}})",
        R"({"ok":true,"operacao":{"id":"%OP%","estado":"confirmada","mensagem_id":"cw.2.3.99.5"},)"
        R"("mensagem":{"id":"cw-op:%OP%","conta":"site:cw.2.3","conversa":"42","minha":true,"status":"sent"}})",
        R"({"ok":true,"operacao":{"id":"%OP%","estado":"confirmada","mensagem_id":"cw.2.3.42.5"},)"
        R"("mensagem":{"id":"cw-op:%OP%","conta":"site:cw.2.3","conversa":"42","minha":true,"status":"delivered"}})",
        R"({"ok":true,"operacao":{"id":"%OP%","estado":"recusada"},"mensagem":{}})",
        "<html>502</html>",
    };
    for (const QByteArray& forjado : forjados) {
        SCOPED_TRACE(forjado.toStdString());
        servidor.servidor.roteirizar("POST", kPrefixoTexto(), [forjado](const apoio::PedidoGravado& p) {
            QByteArray corpo = forjado;
            corpo.replace("%OP%", QByteArray::fromStdString(json::ler(p.corpo).value("operacao_id", "")));
            return apoio::Roteiro::json(200, corpo);
        });
        const MensagemMsg m = aguardar(enviar(u"oi"_s));
        EXPECT_EQ(m.status, u"uncertain");
        EXPECT_EQ(m.erro, u"Envio ainda não confirmado. Verifique o estado antes de enviar novamente.");
    }
    servidor.servidor.roteirizar("POST", kPrefixoTexto(), [](const apoio::PedidoGravado&) {
        return apoio::Roteiro::json(500, R"({"error":{"message":"fora do ar"}})");
    });
    EXPECT_EQ(aguardar(enviar(u"oi"_s)).status, u"uncertain");
    // A post that never answers gives up after 20 s: its outcome is unknown, not failed.
    servidor.servidor.roteirizar("POST", kPrefixoTexto(), [](const apoio::PedidoGravado&) {
        apoio::Roteiro r = apoio::Roteiro::json(200, "{}");
        r.segurarCabecaMs = 300'000;
        return r;
    });
    const auto antesDoPrazo = posts().size();
    auto envio = enviar(u"oi"_s);
    std::optional<MensagemMsg> semResposta;
    auto espera = [&]() -> QCoro::Task<> { semResposta = co_await std::move(envio); }();
    ASSERT_TRUE(apoio::girarAte([&] { return posts().size() > antesDoPrazo; }, 20'000));
    avancar(21'000, 1'000);
    aguardar(std::move(espera));
    ASSERT_TRUE(semResposta.has_value());
    const MensagemMsg incerta = *semResposta;
    ASSERT_EQ(incerta.status, u"uncertain");

    // The consult asks about that same operation; once confirmed, asking again asks nothing.
    const QString op = EnvioSiteChatwoot::operacaoParaTeste(incerta.id);
    servidor.mensagens.operacoes.insert(
        op, servidor.mensagens.relatorio(u"confirmada"_s, op, u"site:cw.2.3"_s, u"42"_s));
    const auto antes = posts().size();
    const MensagemMsg consultada = aguardar(EnvioSiteChatwoot::consultar(
        estado(), MensagensApi::capturarSessao(), caixa(), incerta, u"aparelho-1"_s));
    EXPECT_EQ(consultada.status, u"sent");
    EXPECT_EQ(guardada(incerta.id)->status, u"sent");
    const auto consultas =
        servidor.servidor.pedidosEm(kPrefixo() + u"/conta/site:cw.2.3/conversa/42/operacao/"_s + op);
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_EQ(consultas[0].consulta, u"aparelho=aparelho-1&bridge_chatwoot_v1=1");
    aguardar(EnvioSiteChatwoot::consultar(estado(), MensagensApi::capturarSessao(), caixa(), consultada,
                                          u"aparelho-1"_s));
    EXPECT_EQ(
        servidor.servidor.pedidosEm(kPrefixo() + u"/conta/site:cw.2.3/conversa/42/operacao/"_s + op).size(),
        1);
    EXPECT_EQ(posts().size(), antes);
}

TEST_F(EnvioDaPonte, OEstadoNuncaRecuaNemPorEventoRepetidoNemPelaRespostaAtrasada) {
    const auto status = [](const QString& id, const char* s) {
        return Json{{"t", "status"},
                    {"conta", "site:cw.2.3"},
                    {"conversa", "42"},
                    {"id", json::js(id)},
                    {"status", s}};
    };
    // The server reports "delivered" while the post's answer is still on its way.
    std::optional<QString> operacao;
    servidor.servidor.roteirizar("POST", kPrefixoTexto(), [this, &operacao](const apoio::PedidoGravado& p) {
        operacao = json::qs(json::ler(p.corpo).at("operacao_id"));
        apoio::Roteiro r = apoio::Roteiro::json(
            200,
            json::bytes(servidor.mensagens.relatorio(u"confirmada"_s, *operacao, u"site:cw.2.3"_s, u"42"_s)));
        r.segurarCabecaMs = 2'000;
        return r;
    });
    auto envio = enviar(u"oi"_s);
    std::optional<MensagemMsg> enviada;
    auto espera = [&]() -> QCoro::Task<> { enviada = co_await std::move(envio); }();
    ASSERT_TRUE(apoio::girarAte([&] { return operacao.has_value(); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return guardada(u"cw-op:"_s + *operacao).has_value(); }, 20'000));
    aguardar(estado().aplicar(status(u"cw-op:"_s + *operacao, "delivered")));
    avancar(3'000, 500);
    aguardar(std::move(espera));
    ASSERT_TRUE(enviada.has_value());
    EXPECT_EQ(enviada->status, u"delivered");

    // A replayed or forged status event never takes it back.
    for (const char* velho : {"sending", "uncertain", "failed", "sent"})
        aguardar(estado().aplicar(status(enviada->id, velho)));
    EXPECT_EQ(guardada(enviada->id)->status, u"delivered");
    aguardar(estado().aplicar(status(enviada->id, "read")));
    EXPECT_EQ(guardada(enviada->id)->status, u"read");
}

TEST_F(EnvioDaPonte, PapelPerdidoOuContaTrocadaDuranteOEnvioNuncaViraSucesso) {
    servidor.servidor.roteirizar("POST", kPrefixoTexto(), [this](const apoio::PedidoGravado& p) {
        const QString op = json::qs(json::ler(p.corpo).at("operacao_id"));
        apoio::Roteiro r = apoio::Roteiro::json(
            200, json::bytes(servidor.mensagens.relatorio(u"confirmada"_s, op, u"site:cw.2.3"_s, u"42"_s)));
        r.segurarCabecaMs = 2'000;
        return r;
    });
    const auto enviarEnquanto = [&](const std::function<void()>& meio) {
        const auto antes = posts().size();
        auto envio = enviar(u"oi"_s);
        auto espera = [&]() -> QCoro::Task<QString> {
            try {
                co_await std::move(envio);
            } catch (const ErroDeEstado& e) {
                co_return e.mensagem();
            }
            co_return u"(sem falha)"_s;
        }();
        EXPECT_TRUE(apoio::girarAte([&] { return posts().size() > antes; }, 20'000));
        meio();
        avancar(3'000, 500);
        return aguardar(std::move(espera));
    };
    // The role became "ver" meanwhile: the intent is stored, its outcome is not claimed.
    const QString semPapel = enviarEnquanto([&] {
        servidor.mensagens.contas = Json::array(
            {Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "ver"}}});
        aguardar(estado().carregar());
    });
    EXPECT_EQ(semPapel, u"Envio ainda não confirmado. Verifique o estado antes de enviar novamente.");
    // Another account signed in meanwhile: the account-changed error, nothing claimed.
    servidor.mensagens.contas = Json::array(
        {Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}}});
    aguardar(estado().carregar());
    const QString trocada = enviarEnquanto([&] { conta.conta = u"bia"_s; });
    EXPECT_EQ(trocada, u"A conta mudou. Abra a conversa novamente.");
}

TEST_F(EnvioDaPonte, TextosEConversasInvalidosSaoRecusadosAntesDeGuardar) {
    const QString emoji = u"😀"_s;
    QString doisMil;
    for (int i = 0; i < 2000; ++i)
        doisMil += emoji;
    EXPECT_EQ(aguardar(enviar(doisMil)).status, u"sent");
    const auto depoisDoValido = posts().size();
    struct Caso {
        QString texto, conversa;
    };
    const Caso casos[] = {
        {doisMil + u"a"_s, u"42"_s}, {u"   \n"_s, u"42"_s},       {u"a\0b"_s, u"42"_s},
        {u"oi"_s, u"0123"_s},        {u"oi"_s, u"12345678901"_s}, {u"oi"_s, u"4/2"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conversa.toStdString());
        EXPECT_EQ(falhaDe(enviar(c.texto, c.conversa)), u"A mensagem não foi enviada.");
    }
    EXPECT_EQ(posts().size(), depoisDoValido);
    EXPECT_EQ(aguardar(banco()->mensagens(u"site:cw.2.3"_s, u"42"_s, 50)).size(), 1u);
    // An inbox the state does not hold as a bridged one is refused the same way, before a post.
    Idioma::aplicar(u"es"_s);
    ContaMensageiro outra = caixa();
    outra.id = u"site:cw.2.4"_s;
    const QString falha = falhaDe(EnvioSiteChatwoot::enviarTexto(
        estado(), MensagensApi::capturarSessao(), outra, u"42"_s, u"oi"_s, u"aparelho-1"_s, false, {}, {}));
    Idioma::aplicar(u"pt"_s);
    EXPECT_EQ(falha, u"The message was not sent.");
}

TEST(TextosDoEnvioSite, PortuguesJaponesEInglesParaOResto) {
    const QString chave = u"Verificar envio"_s;
    const std::pair<QString, QString> casos[] = {
        {u"pt"_s, u"Verificar envio"_s},
        {u"ja"_s, u"送信状態を確認"_s},
        {u"en"_s, u"Check sending status"_s},
        {u"es"_s, u"Check sending status"_s},
    };
    for (const auto& [codigo, esperado] : casos) {
        Idioma::aplicar(codigo);
        EXPECT_EQ(envio_chatwoot_textos::textoEnvioSite(chave), esperado) << codigo.toStdString();
        EXPECT_EQ(envio_chatwoot_textos::textoEnvioSite(u"Fora da tabela"_s), u"Fora da tabela");
    }
    Idioma::aplicar(u"pt"_s);
}

// ---- The AI attendant's take-over and hand-back

class AtendenteDaConversa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // The server takes the attendant's writes only from someone who answers the inbox.
        servidor.mensagens.contas = Json::array({contaWhats()});
    }
    static SessaoDeMensagens sessao() { return MensagensApi::capturarSessao(); }
};

TEST_F(AtendenteDaConversa, AssumirEDevolverMudamOModoEmVigorSoDepoisDoServidor) {
    const QString conta = u"whatsapp:1"_s, conversa = u"55 11/2"_s;
    const QString base = u"/atendente/conta/whatsapp:1/conversa/55 11/2"_s;
    servidor.mensagens.atendente = Json{{"padrao", Json{{"modo", "automatico"}}}};
    aguardar(atendente().carregar(sessao()));
    EXPECT_EQ(atendente().modoEfetivo(conta, conversa), (ModoEfetivo{false, u"automatico"_s, false}));

    // A refused take-over changes nothing.
    servidor.mensagens.falhar("POST", base + u"/assumir"_s, {500});
    EXPECT_EQ(falhaDe(atendente().assumir(sessao(), conta, conversa)), u"http 500");
    EXPECT_FALSE(atendente().precisa(conta, conversa).has_value());

    // The server keeps the take-over; the reload after the write brings it back.
    Json registro = {{"precisa", Json{{"motivo", "manual"}}}};
    (*servidor.mensagens.atendente)["conversas"] = Json{{"whatsapp:1", Json{{"55 11/2", registro}}}};
    aguardar(atendente().assumir(sessao(), conta, conversa));
    const auto assumir = servidor.mensagens.pedidos("POST", base + u"/assumir"_s);
    ASSERT_EQ(assumir.size(), 2);
    EXPECT_EQ(assumir[1].alvo, "/v1/zu/mensagens/atendente/conta/whatsapp%3A1/conversa/55%2011%2F2/assumir");
    EXPECT_EQ(atendente().modoEfetivo(conta, conversa), (ModoEfetivo{false, u"desligado"_s, true}));
    EXPECT_EQ(atendente_estado::rotuloDoMotivo(
                  registros_mensagens::textoDe(*atendente().precisa(conta, conversa), "motivo")),
              u"Alguém da equipe assumiu");

    servidor.mensagens.atendente->erase("conversas");
    aguardar(atendente().devolver(sessao(), conta, conversa));
    EXPECT_EQ(servidor.mensagens.pedidos("POST", base + u"/devolver"_s).size(), 1);
    EXPECT_EQ(atendente().modoEfetivo(conta, conversa), (ModoEfetivo{false, u"automatico"_s, false}));

    // Without a reload that answers, the write itself still holds locally.
    servidor.mensagens.atendente.reset();
    aguardar(atendente().assumir(sessao(), conta, conversa));
    EXPECT_EQ(atendente().precisa(conta, conversa), std::optional<Json>(Json{{"motivo", "manual"}}));
}

TEST_F(AtendenteDaConversa, UmaCaixaDaPonteDoSiteRecusaAsAcoesDoAtendente) {
    carregarCom(Json::array(
        {Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}},
         Json{{"id", "site:cw.2.4"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}}}));
    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDe(atendente().assumir(sessao(), u"site:cw.2.3"_s, u"42"_s)), u"Não foi possível salvar");
    EXPECT_EQ(falhaDe(atendente().devolver(sessao(), u"site:cw.2.3"_s, u"42"_s)), u"Não foi possível salvar");
    EXPECT_EQ(falhaDe(atendente().definirModo(sessao(), u"site:cw.2.3"_s, u"42"_s, u"automatico"_s)),
              u"Não foi possível salvar");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    EXPECT_FALSE(atendente().precisa(u"site:cw.2.3"_s, u"42"_s).has_value());
    // 2.4 is no bridged inbox: the attendant serves it.
    aguardar(atendente().assumir(sessao(), u"site:cw.2.4"_s, u"42"_s));
    EXPECT_EQ(
        servidor.mensagens.pedidos("POST", u"/atendente/conta/site:cw.2.4/conversa/42/assumir"_s).size(), 1);
}

TEST_F(AtendenteDaConversa, ModoDaConversaERotulos) {
    const QString conta = u"whatsapp:1"_s, conversa = u"5511"_s;
    servidor.mensagens.avisoDoModo = u"Sugerir"_s;
    Idioma::aplicar(u"en"_s);
    const auto aviso = aguardar(atendente().definirModo(sessao(), conta, conversa, u"sugerir"_s));
    Idioma::aplicar(u"pt"_s);
    EXPECT_EQ(aviso, std::optional<QString>(u"Suggest"_s));
    const auto modo = servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/5511/modo"_s);
    ASSERT_EQ(modo.size(), 1);
    EXPECT_EQ(json::ler(modo[0].corpo), (Json{{"modo", "sugerir"}}));
    EXPECT_EQ(atendente().modoDaConversa(conta, conversa), u"sugerir");
    EXPECT_EQ(atendente().modoEfetivo(conta, conversa), (ModoEfetivo{false, u"sugerir"_s, false}));

    servidor.mensagens.avisoDoModo.clear();
    EXPECT_EQ(aguardar(atendente().definirModo(sessao(), conta, conversa, u"padrao"_s)), std::nullopt);
    EXPECT_EQ(atendente().modoDaConversa(conta, conversa), u"padrao");
    EXPECT_EQ(falhaDe(atendente().definirModo(sessao(), conta, conversa, u"tudo"_s)), u"modo_invalido");
    EXPECT_EQ(servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/5511/modo"_s).size(),
              2);

    aguardar(atendente().etiquetar(sessao(), conta, conversa, {u"  vip "_s, u"novo"_s}));
    EXPECT_EQ(atendente().etiquetas(conta, conversa), (QStringList{u"vip"_s, u"novo"_s}));
    EXPECT_EQ(atendente_estado::rotuloDoModo(u"automatico"_s), u"Automático");
    EXPECT_EQ(atendente_estado::rotuloDoModo(u"qualquer"_s), u"Desligado");
    EXPECT_EQ(atendente_estado::rotuloDoMotivo(u""_s), u"Precisa de você");
}

TEST_F(AtendenteDaConversa, AConfiguracaoQueGovernaCadaCaixa) {
    const Json horario = Json{{"horario", Json{{"ligado", true}}}};
    Json contas = Json::object();
    contas["whatsapp:propria"] = Json{{"config", Json{{"modo", "automatico"}, {"escopo", horario}}}};
    contas["whatsapp:dona"] = Json{{"papel", "dono"}};
    contas["whatsapp:compartilhada"] =
        Json{{"papel", "responder"}, {"padrao_da_dona", Json{{"modo", "automatico"}}}};
    contas["whatsapp:sem"] = Json{{"papel", "responder"}};
    contas["whatsapp:desligada"] = Json{{"config", Json{{"modo", "desligado"}, {"escopo", horario}}}};
    servidor.mensagens.atendente = Json{{"padrao", Json{{"modo", "sugerir"}}}, {"contas", contas}};
    aguardar(atendente().carregar(sessao()));
    struct Caso {
        QString conta;
        ModoEfetivo esperado;
    };
    const Caso casos[] = {
        {u"whatsapp:propria"_s, {true, u"automatico"_s, false}},
        {u"whatsapp:dona"_s, {false, u"sugerir"_s, false}},
        {u"whatsapp:fora"_s, {false, u"sugerir"_s, false}},
        {u"whatsapp:compartilhada"_s, {false, u"automatico"_s, false}},
        {u"whatsapp:sem"_s, {false, u"desligado"_s, false}},
        {u"whatsapp:desligada"_s, {false, u"desligado"_s, false}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(atendente().modoEfetivo(c.conta, u"1"_s), c.esperado) << c.conta.toStdString();
}

} // namespace
