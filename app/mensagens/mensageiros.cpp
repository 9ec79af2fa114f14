#include "mensagens/mensageiros.h"

#include "mensagens/conversa/acoes_conversa_textos.h"

#include "core/base/erros.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/site/envio_chatwoot.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// What sets one channel apart from the others, as the tables of the channels say.
struct Perfil {
    QString canal, nome, icone;
    QRgb cor;
    bool encaminha = false, anexos = true, audio = true, janela = false, humano7 = false, modelos = false,
         inicia = false;
};

class Fixo : public Mensageiro {
public:
    explicit Fixo(Perfil p) : _p(std::move(p)) {}
    QString canal() const override { return _p.canal; }
    QString nome() const override { return _p.nome; }
    QString icone() const override { return _p.icone; }
    QRgb cor() const override { return _p.cor; }
    bool permiteEncaminhar() const override { return _p.encaminha; }
    bool aceitaAnexos() const override { return _p.anexos; }
    bool aceitaAudio() const override { return _p.audio; }
    bool janelaDe24h() const override { return _p.janela; }
    bool respostaHumanaEm7Dias() const override { return _p.humano7; }
    bool usaModelos() const override { return _p.modelos; }
    bool iniciaConversa() const override { return _p.inicia; }

private:
    Perfil _p;
};

class MensageiroWhatsapp : public Fixo {
public:
    MensageiroWhatsapp()
        : Fixo({.canal = u"whatsapp"_s,
                .nome = u"WhatsApp"_s,
                .icone = u"chat"_s,
                .cor = qRgb(0x25, 0xD3, 0x66),
                .encaminha = true,
                .janela = true,
                .modelos = true,
                .inicia = true}) {}
    QString rotuloDoId(const QString& id) const override {
        static const QRegularExpression digitos(u"^[0-9]+$"_s);
        return digitos.match(id).hasMatch() ? u"+"_s + id : id;
    }
    QString dicaNovaConversa() const override { return u"5511987654321"_s; }
};

class MensageiroInstagram : public Fixo {
public:
    MensageiroInstagram()
        : Fixo({.canal = u"instagram"_s,
                .nome = u"Instagram"_s,
                .icone = u"camera_alt"_s,
                .cor = qRgb(0xE1, 0x30, 0x6C),
                .encaminha = true,
                .janela = true,
                .humano7 = true}) {}
    bool aceitaTipoAnexo(const QString& mime) const override {
        static const QRegularExpression tipos(u"^(image|video|audio)/[a-z0-9.+-]+$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
        return tipos.match(mime).hasMatch();
    }
    bool podeEncaminhar(const MensagemMsg& m) const override {
        return m.tipo != u"document" && Mensageiro::podeEncaminhar(m);
    }
};

class MensageiroSite : public Fixo {
public:
    MensageiroSite()
        : Fixo({.canal = u"site"_s,
                .nome = u"Site"_s,
                .icone = u"language"_s,
                .cor = qRgb(0x4F, 0x46, 0xE5),
                .encaminha = true}) {}
    QCoro::Task<MensagemMsg> enviarTexto(MensagensEstado& estado, SessaoDeMensagens sessao,
                                         ContaMensageiro conta, QString conversaId, QString texto,
                                         QString aparelho, OpcoesDoTexto opcoes) const override {
        // A bridged inbox's conversations live in the helpdesk: its text goes as one operation
        // the bridge can be asked about later (the human-agent tag does not apply there).
        if (envio_chatwoot::caixaSiteChatwoot(conta))
            co_return co_await EnvioSiteChatwoot::enviarTexto(
                estado, std::move(sessao), std::move(conta), std::move(conversaId), std::move(texto),
                std::move(aparelho), opcoes.pelaIa, opcoes.respondeA, opcoes.sugestao);
        co_return co_await Fixo::enviarTexto(estado, std::move(sessao), std::move(conta),
                                             std::move(conversaId), std::move(texto), std::move(aparelho),
                                             std::move(opcoes));
    }
    QCoro::Task<MensagemMsg> enviarAnexo(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                         Anexo anexo, QString aparelho,
                                         bool atendimentoHumano) const override {
        if (envio_chatwoot::caixaSiteChatwoot(conta))
            throw ErroDeEstado(
                envio_chatwoot_textos::textoEnvioSite(u"Este canal aceita mensagens de texto."_s));
        co_return co_await Fixo::enviarAnexo(std::move(sessao), std::move(conta), std::move(conversaId),
                                             std::move(anexo), std::move(aparelho), atendimentoHumano);
    }
};

const QHash<QString, std::shared_ptr<const Mensageiro>>& registro() {
    static const QHash<QString, std::shared_ptr<const Mensageiro>> r = {
        {u"whatsapp"_s, std::make_shared<MensageiroWhatsapp>()},
        {u"line"_s, std::make_shared<Fixo>(Perfil{.canal = u"line"_s,
                                                  .nome = u"LINE"_s,
                                                  .icone = u"line"_s,
                                                  .cor = qRgb(0x06, 0xC7, 0x55),
                                                  .anexos = false,
                                                  .audio = false})},
        {u"telegram"_s, std::make_shared<Fixo>(Perfil{.canal = u"telegram"_s,
                                                      .nome = u"Telegram"_s,
                                                      .icone = u"telegram"_s,
                                                      .cor = qRgb(0x26, 0xA5, 0xE4)})},
        {u"messenger"_s, std::make_shared<Fixo>(Perfil{.canal = u"messenger"_s,
                                                       .nome = u"Messenger"_s,
                                                       .icone = u"facebook"_s,
                                                       .cor = qRgb(0x08, 0x66, 0xFF),
                                                       .encaminha = true,
                                                       .janela = true,
                                                       .humano7 = true})},
        {u"instagram"_s, std::make_shared<MensageiroInstagram>()},
        {u"site"_s, std::make_shared<MensageiroSite>()},
    };
    return r;
}

// The messenger of a kind no table lists: its kind is its name, and its ids are shown as they are.
class MensageiroGenerico : public Fixo {
public:
    explicit MensageiroGenerico(const QString& canal)
        : Fixo({.canal = canal,
                .nome = canal,
                .icone = u"forum"_s,
                .cor = qRgb(0x64, 0x74, 0x8B),
                .inicia = true}) {}
    QString rotuloDoId(const QString& id) const override { return id; }
};

QString textoDe(const Json& mapa, const char* chave) {
    if (!mapa.is_object()) return {};
    const auto it = mapa.find(chave);
    if (it == mapa.end()) return {};
    if (it->is_string()) return json::qs(*it);
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

// The answer's "mensagem" as a stored-message record; anything else is a format error.
MensagemMsg mensagemDaResposta(const Json& r) {
    const auto it = r.is_object() ? r.find("mensagem") : r.end();
    if (!r.is_object() || it == r.end() || !it->is_object())
        throw json::ErroDeFormato("a resposta do envio não traz a mensagem");
    return MensagemMsg::deEvento(*it);
}

} // namespace

bool Mensageiro::podeEncaminhar(const MensagemMsg& m) const {
    if (!permiteEncaminhar() || m.interna || m.conteudoOcultado()) return false;
    if (m.tipo == u"text" && m.midia_id.isEmpty()) return !m.texto.trimmed().isEmpty();
    if (!aceitaAnexos() || m.midia_id.isEmpty() || !aceitaTipoAnexo(m.midia_mime)) return false;
    if (m.tipo == u"audio") return aceitaAudio();
    return m.tipo == u"image" || m.tipo == u"video" || m.tipo == u"document";
}

QString Mensageiro::_base(const ContaMensageiro& conta, const QString& conversaId) {
    return _daConta(conta) + u"/conversa/"_s + MensagensApi::segmento(conversaId);
}

QString Mensageiro::_daConta(const ContaMensageiro& conta) {
    return u"/conta/"_s + MensagensApi::segmento(conta.id);
}

QCoro::Task<Json> Mensageiro::marcarLida(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                         QString ultima, QString aparelho) const {
    const QString caminho = _base(conta, conversaId) + u"/lida"_s;
    Json corpo = {{"ultima", json::js(ultima)}, {"aparelho", json::js(aparelho)}};
    co_return co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
}

QCoro::Task<QString> Mensageiro::novaConversa(SessaoDeMensagens sessao, ContaMensageiro conta,
                                              QString numero) const {
    const QString caminho = _daConta(conta) + u"/conversas"_s;
    Json corpo = {{"numero", json::js(numero)}};
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    co_return textoDe(r, "conversa");
}

QCoro::Task<MensagemMsg> Mensageiro::enviarTexto(MensagensEstado&, SessaoDeMensagens sessao,
                                                 ContaMensageiro conta, QString conversaId, QString texto,
                                                 QString aparelho, OpcoesDoTexto opcoes) const {
    Json corpo = Json::object();
    corpo["texto"] = json::js(texto);
    if (opcoes.atendimentoHumano) corpo["tag"] = "HUMAN_AGENT";
    if (!opcoes.respondeA.isEmpty()) corpo["responde_a"] = json::js(opcoes.respondeA);
    if (opcoes.pelaIa) corpo["pela_ia"] = true;
    if (!opcoes.sugestao.isEmpty()) corpo["sugestao"] = json::js(opcoes.sugestao);
    corpo["aparelho"] = json::js(aparelho);
    const QString caminho = _base(conta, conversaId) + u"/texto"_s;
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    co_return mensagemDaResposta(r);
}

QCoro::Task<MensagemMsg> Mensageiro::enviarAnexo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                 QString conversaId, Anexo anexo, QString aparelho,
                                                 bool atendimentoHumano) const {
    // Up to 16 MiB: its Base64 form is made off the interface thread (the client writes the
    // body off it too), and the raw bytes are let go before the request waits.
    std::string dados =
        co_await nucleo::executar([bytes = std::exchange(anexo.bytes, {})](nucleo::Andamento&) {
            return bytes.toBase64().toStdString();
        });
    Json corpo = Json::object();
    if (atendimentoHumano) corpo["tag"] = "HUMAN_AGENT";
    corpo["dados"] = std::move(dados);
    corpo["tipo"] = json::js(anexo.mime);
    corpo["nome"] = json::js(anexo.nome);
    corpo["legenda"] = json::js(anexo.legenda);
    if (anexo.voz) corpo["voz"] = true;
    corpo["aparelho"] = json::js(aparelho);
    const QString caminho = _base(conta, conversaId) + u"/anexo"_s;
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo),
                                                std::nullopt, kPrazoDoAnexoMs);
    co_return mensagemDaResposta(r);
}

bool Mensageiro::podeReagir(const ContaMensageiro& conta, const MensagemMsg& m) const {
    if (canal() != u"whatsapp" || !conta.possoResponder() || m.interna || m.conteudoOcultado()) return false;
    if (!m.id.startsWith(u"wamid.") || m.conta_id != conta.id || conta.canal() != canal()) return false;
    const auto it = conta.mapa.find("recursos_mensagens");
    if (it == conta.mapa.end() || !it->is_array()) return false;
    for (const Json& r : *it)
        if (r.is_string() && json::qs(r) == u"reagir") return true;
    return false;
}

QCoro::Task<> Mensageiro::reagir(SessaoDeMensagens sessao, ContaMensageiro conta, MensagemMsg mensagem,
                                 QString emoji, QString aparelho) const {
    if (!podeReagir(conta, mensagem)) throw ErroDeEstado(mensageiros_textos::reacaoIndisponivel());
    Json corpo = {
        {"alvo", json::js(mensagem.id)}, {"emoji", json::js(emoji)}, {"aparelho", json::js(aparelho)}};
    const QString caminho = _base(conta, mensagem.conversa_id) + u"/reacao"_s;
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    if (!registros_mensagens::verdade(r, "ok")) throw ErroDeEstado(mensageiros_textos::reacaoIndisponivel());
}

QCoro::Task<MensagemMsg> Mensageiro::encaminhar(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                ContaMensageiro origem, MensagemMsg m,
                                                ContaMensageiro destino, ConversaMsg alvo,
                                                std::function<bool()> valido, QString aparelho) const {
    if (!valido || !valido()) throw ErroDeEstado(mensageiros_textos::contaMudou());
    sessao.conferir();
    if (m.conta_id != origem.id || !origem.possoResponder() || !destino.possoResponder() ||
        alvo.conta_id != destino.id || !podeEncaminhar(m) || destino.canal() != canal())
        throw ErroDeEstado(mensageiros_textos::encaminhamentoIndisponivel());
    if (janelaDe24h() && alvo.janelaS() == 0) throw ErroDeEstado(mensageiros_textos::janelaFechada());
    if (m.midia_id.isEmpty())
        co_return co_await enviarTexto(estado, std::move(sessao), std::move(destino), alvo.conversa_id,
                                       m.texto, std::move(aparelho), OpcoesDoTexto{});
    if (m.midia_mime.isEmpty()) throw ErroDeEstado(mensageiros_textos::tipoDeMidiaIndisponivel());
    Anexo anexo;
    anexo.bytes = co_await Mensageiros::de(origem.canal())->baixarMidia(sessao, origem, m.midia_id);
    // The download may take a minute: whoever asked may no longer stand behind the forward.
    if (!valido()) throw ErroDeEstado(mensageiros_textos::contaMudou());
    sessao.conferir();
    anexo.mime = m.midia_mime;
    anexo.nome = m.midia_nome.isEmpty() ? u"arquivo"_s : m.midia_nome;
    anexo.legenda = m.texto;
    anexo.voz = m.voz;
    co_return co_await enviarAnexo(std::move(sessao), std::move(destino), alvo.conversa_id, std::move(anexo),
                                   std::move(aparelho), false);
}

QCoro::Task<QByteArray> Mensageiro::baixarMidia(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                QString midiaId) const {
    co_return co_await MensagensApi::baixarMidia(std::move(sessao), conta.id, std::move(midiaId));
}

namespace {

// The map entries of a list (anything else skipped); a value that is not a list fails.
std::vector<ModeloDeMensagem> modelosDe(const Json& r) {
    std::vector<ModeloDeMensagem> lista;
    const auto it = r.is_object() ? r.find("modelos") : r.end();
    if (!r.is_object() || it == r.end() || it->is_null()) return lista;
    if (!it->is_array()) throw json::ErroDeFormato("a lista de modelos não é uma lista");
    for (const Json& m : *it)
        if (m.is_object()) lista.push_back(ModeloDeMensagem{m});
    return lista;
}

} // namespace

QCoro::Task<ModelosDaConta> Mensageiro::modelos(SessaoDeMensagens sessao, ContaMensageiro conta) const {
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"GET"_s, _daConta(conta) + u"/modelos"_s);
    ModelosDaConta m;
    m.aviso = textoDe(r, "aviso");
    m.modelos = modelosDe(r);
    co_return m;
}

QCoro::Task<std::vector<ModeloDeMensagem>> Mensageiro::modelosTodos(SessaoDeMensagens sessao,
                                                                    ContaMensageiro conta) const {
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"GET"_s, _daConta(conta) + u"/modelos"_s,
                                                std::nullopt, MensagensApi::Consulta{{u"todos"_s, u"1"_s}},
                                                MensagensApi::kPrazoPadraoMs);
    co_return modelosDe(r);
}

QCoro::Task<MensagemMsg> Mensageiro::enviarModelo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                  QString conversaId, QString aparelho, QString idioma,
                                                  QString nomeDoModelo, QString previa,
                                                  QStringList valores) const {
    Json variaveis = Json::array();
    for (const QString& v : std::as_const(valores))
        variaveis.push_back(json::js(v));
    Json corpo = {{"nome", json::js(nomeDoModelo)},
                  {"idioma", json::js(idioma)},
                  {"variaveis", std::move(variaveis)},
                  {"previa", json::js(previa)},
                  {"aparelho", json::js(aparelho)}};
    const QString caminho = _base(conta, conversaId) + u"/modelo"_s;
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    co_return mensagemDaResposta(r);
}

QCoro::Task<ModeloDeMensagem> Mensageiro::criarModelo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                      Json modelo) const {
    if (!modelo.is_object()) throw json::ErroDeFormato("um modelo é um mapa");
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, _daConta(conta) + u"/modelos"_s,
                                                modelo, std::nullopt, kPrazoDoModeloMs);
    if (r.is_object())
        for (auto it = r.begin(); it != r.end(); ++it)
            modelo[it.key()] = *it;
    co_return ModeloDeMensagem{std::move(modelo)};
}

QCoro::Task<Json> Mensageiro::apagarModelo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                           QString nomeDoModelo) const {
    const QString caminho = _daConta(conta) + u"/modelos/"_s + MensagensApi::segmento(nomeDoModelo);
    co_return co_await MensagensApi::pedir(std::move(sessao), u"DELETE"_s, caminho);
}

std::shared_ptr<const Mensageiro> Mensageiros::de(const QString& canal) {
    if (const auto it = registro().constFind(canal); it != registro().cend()) return *it;
    return std::make_shared<MensageiroGenerico>(canal);
}

const QStringList& Mensageiros::canais() {
    static const QStringList c = {u"whatsapp"_s,  u"line"_s,      u"telegram"_s,
                                  u"messenger"_s, u"instagram"_s, u"site"_s};
    return c;
}

bool envio_chatwoot::caixaSiteChatwoot(const ContaMensageiro& conta) {
    static const QRegularExpression id(u"^site:cw\\.2\\.(3|6|7)$"_s);
    return conta.canal() == u"site" && conta.sim("bridge_chatwoot") && id.match(conta.id).hasMatch();
}

QString mensageiros_textos::reacaoIndisponivel() {
    return acoes_conversa_textos::textoAcaoMensagem(u"Reação indisponível."_s);
}

QString mensageiros_textos::encaminhamentoIndisponivel() {
    return acoes_conversa_textos::textoAcaoMensagem(u"Encaminhamento indisponível."_s);
}

QString mensageiros_textos::janelaFechada() {
    return acoes_conversa_textos::textoAcaoMensagem(u"A janela de resposta deste contato está fechada."_s);
}

QString mensageiros_textos::contaMudou() {
    return acoes_conversa_textos::textoAcaoMensagem(u"A conta mudou. Abra a conversa novamente."_s);
}

QString mensageiros_textos::tipoDeMidiaIndisponivel() {
    return acoes_conversa_textos::textoAcaoMensagem(u"Tipo de mídia indisponível."_s);
}
