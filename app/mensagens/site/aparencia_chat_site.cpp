/*
 * Computes what the chat preview draws: merged look settings, readable colours, window texts by
 * language and the rectangles of window and launcher. The form height from
 * alturaDoFormularioDaPrevia reaches geometriaDaPrevia through EntradaDaGeometria and makes the
 * window taller. Settings are read leniently: in the geometry, a value of the wrong JSON type
 * counts as missing and a built-in fallback applies. Nothing computed for one call is kept for the
 * next.
 */
#include "mensagens/site/aparencia_chat_site.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace aparencia_chat_site {

namespace {

// kTextos fills these by position, so two languages swapped in a row still compile and show the
// wrong text.
struct TextoDaJanela {
    QStringView chave, pt, en, es, ja;
};

constexpr TextoDaJanela kTextos[] = {
    {u"nome", u"Chat do site", u"Website chat", u"Chat del sitio", u"サイトチャット"},
    {u"saudacao", u"Oi! Como posso ajudar?", u"Hi! How can I help?", u"¡Hola! ¿Cómo puedo ayudar?",
     u"こんにちは！ご用件をどうぞ。"},
    {u"escreva", u"Escreva uma mensagem…", u"Write a message…", u"Escribe un mensaje…", u"メッセージを入力…"},
    {u"abrir", u"Abrir conversa", u"Open chat", u"Abrir conversación", u"チャットを開く"},
    {u"prechat", u"Antes de começar", u"Before we start", u"Antes de comenzar", u"開始前の確認"},
    {u"nomeCampo", u"Nome", u"Name", u"Nombre", u"お名前"},
    {u"emailCampo", u"E-mail", u"Email", u"Correo", u"メールアドレス"},
    {u"telefone", u"Telefone", u"Phone", u"Teléfono", u"電話番号"},
    {u"consentimento", u"Aceito o tratamento dos meus dados para este atendimento.",
     u"I consent to the use of my data for this support conversation.",
     u"Acepto el uso de mis datos para esta atención.",
     u"このサポートに必要な個人情報の取り扱いに同意します。"},
    {u"comecar", u"Começar conversa", u"Start chat", u"Iniciar conversación", u"チャットを開始"},
};

double luminancia(const QColor& c) {
    const auto canal = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

bool verdade(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Rounds halves away from zero (20.5 gives 21) and clamps before the cast, because a double beyond
// int's range has no defined conversion.
int inteiroDe(const Json& o, const char* chave, int padrao) {
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_number()) return padrao;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return padrao;
    return int(std::clamp(std::round(d), -1e6, 1e6));
}

} // namespace

Json aparenciaPadraoDoSite(const std::optional<Json>& guardada) {
    Json r = {{"lancador", "bolha"}, {"janela", "flutuante"}, {"tema", "auto"}, {"fonte", "herdar"},
              {"borda_x", 20},       {"borda_y", 20},         {"cantos", 16},   {"fundo", "#FFFFFF"},
              {"texto", "#172033"},  {"texto_lancador", ""}};
    // Only top-level keys are overlaid and values are not checked: a stored null replaces its
    // default, and readers such as inteiroDe then have to supply a fallback.
    if (guardada && guardada->is_object())
        for (auto it = guardada->begin(); it != guardada->end(); ++it)
            r[it.key()] = it.value();
    return r;
}

bool corValidaDoSite(const QString& texto) {
    static const QRegularExpression forma(u"^#[0-9a-fA-F]{6}$"_s);
    return forma.match(texto).hasMatch();
}

QColor corDoChatSite(const QString& texto, const QColor& padrao) {
    // Without this check toUInt would give 0 for text it cannot parse, and black would come back
    // instead of `padrao`.
    if (!corValidaDoSite(texto)) return padrao;
    const uint v = texto.mid(1).toUInt(nullptr, 16);
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

double contrasteDoSite(const QColor& a, const QColor& b) {
    const double la = luminancia(a), lb = luminancia(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21, and two
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textoComContrasteDoSite(const QColor& fundo, const QColor& desejada) {
    if (contrasteDoSite(desejada, fundo) >= 4.5) return desejada;
    // On #777777, #111827 reaches about 3.96 and white about 4.48, so black at about 4.69 is used.
    // The ratios of white and black against one background multiply to 21, so one of them is at
    // least 4.58.
    for (const QColor c : {QColor(0x11, 0x18, 0x27), QColor(Qt::white), QColor(Qt::black)})
        if (contrasteDoSite(c, fundo) >= 4.5) return c;
    return QColor(Qt::black);
}

QString textoDaJanelaDoSite(const QString& chave, const QString& codigo) {
    for (const TextoDaJanela& t : kTextos) {
        if (t.chave != chave) continue;
        // The comparison is exact: a code such as "en-US" falls through to Portuguese.
        if (codigo == u"en") return t.en.toString();
        if (codigo == u"es") return t.es.toString();
        if (codigo == u"ja") return t.ja.toString();
        return t.pt.toString();
    }
    return chave;
}

int alturaDoFormularioDaPrevia(const std::optional<Json>& prechat) {
    if (!prechat || !prechat->is_object() || !verdade(*prechat, "ligado")) return 0;
    int campos = 1;
    if (verdade(*prechat, "email") || verdade(*prechat, "email_obrigatorio")) ++campos;
    if (verdade(*prechat, "telefone") || verdade(*prechat, "telefone_obrigatorio")) ++campos;
    if (const Json* l = json::campo(*prechat, "campos"); l && l->is_array()) campos += int(l->size());
    const bool consentimento = verdade(*prechat, "consentimento_obrigatorio") ||
                               !textoDe(*prechat, "consentimento_texto").trimmed().isEmpty();
    // With only "ligado" set this is 46 + 30 - 60 = 16; with email, phone, two extra fields and
    // consent it is 230 + 30 + 44 - 60 = 244.
    return campos * 46 + 30 + (consentimento ? 44 : 0) - 60;
}

QString rotuloDoCampoDoSite(const Json& prechat, const QString& campo,
                            const std::function<QString(const QString&)>& tx) {
    if (const Json* r = json::campo(prechat, "rotulos"); r && r->is_object()) {
        const QString proprio = textoDe(*r, campo.toUtf8().constData()).trimmed();
        if (!proprio.isEmpty()) return proprio;
    }
    if (campo == u"email") return tx(u"emailCampo"_s);
    if (campo == u"telefone") return tx(u"telefone"_s);
    return tx(u"nomeCampo"_s);
}

GeometriaDaPrevia geometriaDaPrevia(const EntradaDaGeometria& e) {
    GeometriaDaPrevia g;
    const int W = e.interno.width(), H = e.interno.height();
    const QString janela = textoDe(e.aparencia, "janela");
    const QString lancador = textoDe(e.aparencia, "lancador");
    const bool esquerda = e.posicao == u"esquerda";
    const int bx = std::clamp(inteiroDe(e.aparencia, "borda_x", 20), 8, 24);
    const int by = std::clamp(inteiroDe(e.aparencia, "borda_y", 20), 8, 24);
    const int F = std::clamp(e.alturaDoFormulario, 0, 400);
    const bool lateral = !e.celular && janela == u"lateral";
    const bool telaCheia = e.celular && janela == u"tela_cheia";

    const int largura = e.celular ? W : std::clamp(int(std::lround(0.68 * W)), 160, 260);
    // Above 330 the limit H - 94 leaves 16 pixels over a floating window, which ends 78 above the
    // bottom. At 330 both branches would give 236, so the height does not jump there.
    const int teto = H > 330 ? H - 94 : 236;
    const int altura = std::clamp((e.celular ? 286 : 236) + F, 0, std::max(0, teto));
    int x = 0;
    if (!e.celular) x = lateral ? (esquerda ? 0 : W - largura) : (esquerda ? bx : W - bx - largura);
    // In a 320 by 400 box, on the right with margins of 20 and no form, the floating window is 218
    // wide and 236 high at x 82, y 86. "lateral" on a phone ends up as the bottom sheet, and
    // "tela_cheia" off a phone as the floating window.
    if (lateral || telaCheia)
        g.janela = QRect(x, 0, largura, H);
    else if (e.celular || janela == u"inferior")
        g.janela = QRect(x, H - altura, largura, altura);
    else
        g.janela = QRect(x, H - 78 - altura, largura, altura);
    g.cantosDaJanela = (lateral || telaCheia) ? 0 : inteiroDe(e.aparencia, "cantos", 16);

    QSize tamanho(56, 56);
    if (lancador == u"aba")
        tamanho = QSize(44, 104);
    else if (lancador == u"pilula")
        tamanho = QSize(e.larguraDoConteudoDaPilula + 24, 56);
    const int lado = lancador == u"aba" ? 0 : bx;
    g.lancador = QRect(esquerda ? lado : W - lado - tamanho.width(), H - by - tamanho.height(),
                       tamanho.width(), tamanho.height());
    g.cantosDoLancador = (lancador == u"bolha" || lancador == u"pilula") ? 28 : 12;
    // The conditional yields the member itself, so the panel's width replaces the default 12 on
    // its own side only.
    if (lateral && e.aberta) (esquerda ? g.margemEsquerda : g.margemDireita) = largura;
    return g;
}

} // namespace aparencia_chat_site
