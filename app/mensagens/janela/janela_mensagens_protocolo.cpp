/*
 * Turns the requests and replies exchanged with the messages window into checked values and back,
 * and builds and reads the launch arguments that carry its port and token. Incoming bytes pass
 * through decodificarQuadroJanelaMensagens, which bounds size and nesting and refuses repeated
 * keys, and its object then goes to the deJson of the request or the reply. A request writes its
 * arguments as canonical text, parses that text again and tests the resulting frozen copy against
 * a table of field rules per command. Enum values and their names on the wire are tied together
 * only by position in the name lists. Refusals are thrown as exceptions, so no half-checked
 * request or reply is ever returned.
 */
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include "core/base/cifra.h"
#include "mensagens/conversa/emojis_mensagens.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace {

using janela_mensagens_protocolo::nome;

const QRegularExpression& tokenValido() {
    static const QRegularExpression r(QStringLiteral("^[0-9a-f]{64}$"));
    return r;
}

// Returns the exception instead of throwing it, so callers write "throw falhaDeArgumentos()" and
// the end of the path stays visible there. protocolo() below works the same way.
json::ErroDeFormato falhaDeArgumentos() {
    return json::ErroDeFormato("janela_mensagens_argumentos");
}

ErroProtocoloJanelaMensagens protocolo() {
    return ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::protocolo);
}

// Each name sits at the index equal to its enum value, since nome() casts the enum to an index and
// procurar() casts the index back. Moving or inserting an entry without the same change in the
// enum would swap meanings without any error. The same holds for the two lists below.
const QStringList& nomesDeEstados() {
    static const QStringList n{u"ok"_qs,      u"emCurso"_qs,   u"rejeitada"_qs,
                               u"incerta"_qs, u"consumida"_qs, u"revogada"_qs};
    return n;
}

const QStringList& nomesDeCodigos() {
    static const QStringList n{
        u"protocolo"_qs,      u"autorizacao"_qs,    u"origem"_qs,         u"rota"_qs,
        u"metodo"_qs,         u"tamanho"_qs,        u"prazo"_qs,          u"filaCheia"_qs,
        u"sequencia"_qs,      u"conflito"_qs,       u"consumida"_qs,      u"sessaoRevogada"_qs,
        u"falhaNoComando"_qs, u"respostaGrande"_qs, u"clienteFechado"_qs, u"aceiteConfirmado"_qs};
    return n;
}

// This list also defines which commands exist for comandos(), which walks its indexes. A command
// added here without an entry in regras() accepts only an empty argument object, and without a
// case in limiteEsperaComandoJanelaMensagens it gets the default wait.
const QStringList& nomesDeComandos() {
    static const QStringList n{
        u"ler"_qs,
        u"abrir"_qs,
        u"fechar"_qs,
        u"atualizarCaixa"_qs,
        u"registrarFalhaRascunho"_qs,
        u"guardarRascunho"_qs,
        u"fixar"_qs,
        u"descartarSugestao"_qs,
        u"digitando"_qs,
        u"pararDigitacao"_qs,
        u"reagir"_qs,
        u"destinosEncaminhamento"_qs,
        u"encaminhar"_qs,
        u"sugerir"_qs,
        u"resumir"_qs,
        u"pessoasAtribuicao"_qs,
        u"atribuir"_qs,
        u"definirModo"_qs,
        u"etiquetar"_qs,
        u"assumir"_qs,
        u"devolver"_qs,
        u"lerEstadoSite"_qs,
        u"transferenciasSite"_qs,
        u"transferirSite"_qs,
        u"concluirSite"_qs,
        u"reabrirSite"_qs,
        u"spamSite"_qs,
        u"verificarEnvio"_qs,
        u"configurarNotificacoesSite"_qs,
        u"carregarModelos"_qs,
        u"enviarModelo"_qs,
        u"obterMidia"_qs,
        u"arquivoParaSistema"_qs,
        u"enviarTexto"_qs,
        u"enviarNota"_qs,
        u"anexoIniciar"_qs,
        u"anexoParte"_qs,
        u"anexoCancelar"_qs,
        u"enviarAnexo"_qs,
        u"atendimentoAbrir"_qs,
        u"atendimentoCarregar"_qs,
        u"atendimentoPrioridade"_qs,
        u"atendimentoEquipe"_qs,
        u"atendimentoEtiquetas"_qs,
        u"atendimentoEstado"_qs,
        u"atendimentoPedirAvaliacao"_qs,
        u"atendimentoEnviarResposta"_qs,
        u"atendimentoAplicarMacro"_qs,
        u"atendimentoRegistrarConsentimento"_qs,
    };
    return n;
}

// Exact, case-sensitive search whose index becomes the enum value: "emCurso" is at index 1 of the
// state names, so it gives the state with value 1. An unknown name gives nullopt, which the deJson
// methods turn into a refusal.
template <typename E> std::optional<E> procurar(const QStringList& nomes, const QString& n) {
    const qsizetype i = nomes.indexOf(n);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

// ---- canonical JSON ----

void escreverTexto(std::string& saida, const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    saida += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '"':
                saida += "\\\"";
                break;
            case '\\':
                saida += "\\\\";
                break;
            case '\b':
                saida += "\\b";
                break;
            case '\t':
                saida += "\\t";
                break;
            case '\n':
                saida += "\\n";
                break;
            case '\f':
                saida += "\\f";
                break;
            case '\r':
                saida += "\\r";
                break;
            default:
                if (c < 0x20) {
                    saida += "\\u00";
                    saida += hex[c >> 4];
                    saida += hex[c & 0xf];
                } else {
                    saida += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // A text must be whole UTF-8: what it stands for could not travel otherwise.
        std::size_t tamanho = 0;
        char32_t ponto = 0;
        // The lead byte gives the length and the first bits of the code point. 0xC0 and 0xC1 are
        // left out because they could only begin an overlong form of an ASCII character, and a
        // lone continuation byte falls through to the refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            tamanho = 2;
            ponto = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            tamanho = 3;
            ponto = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            tamanho = 4;
            ponto = c & 0x07;
        } else {
            throw protocolo();
        }
        // Must come before the loop, which reads up to tamanho - 1 bytes past the lead byte; a
        // sequence cut off by the end of the text is refused here.
        if (i + tamanho > n) throw protocolo();
        for (std::size_t k = 1; k < tamanho; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) throw protocolo();
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82
            // and then to 0x20AC, the euro sign.
            ponto = (ponto << 6) | (p[i + k] & 0x3F);
        }
        // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0),
        // surrogates (ED A0 80 gives 0xD800) and values past the end of Unicode (F4 90 80 80 gives
        // 0x110000). Two-byte forms need no test, as they start at C2.
        if ((tamanho == 3 && (ponto < 0x800 || (ponto >= 0xD800 && ponto <= 0xDFFF))) ||
            (tamanho == 4 && (ponto < 0x10000 || ponto > 0x10FFFF)))
            throw protocolo();
        saida.append(s, i, tamanho);
        i += tamanho;
    }
    saida += '"';
}

// Shortest digits that read back to the same double, laid out the way a script engine
// prints numbers, with ".0" kept on integral values.
void escreverReal(std::string& saida, double v) {
    // JSON has no text for infinity or NaN, so they are refused rather than written as something
    // else.
    if (!std::isfinite(v)) throw protocolo();
    if (v == 0) {
        // Zero keeps its sign, so 0.0 and -0.0 have different canonical texts although they
        // compare equal.
        saida += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    // Without a precision argument, to_chars picks the shortest digits that read back to the same
    // double. The scientific layout is used only as raw material: digits and exponent are taken
    // apart below and laid out anew.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view cientifico(buf, r.ptr - buf);
    std::size_t pos = 0;
    if (cientifico[0] == '-') {
        saida += '-';
        pos = 1;
    }
    const std::size_t e = cientifico.find('e');
    std::string digitos;
    for (std::size_t i = pos; i < e; ++i)
        if (cientifico[i] != '.') digitos += cientifico[i];
    while (digitos.size() > 1 && digitos.back() == '0')
        digitos.pop_back();
    int expoente = 0;
    // from_chars accepts a minus sign but not a plus sign, so a plus is stepped over. For "1e+02"
    // it reads "02" and gives 2.
    std::from_chars(cientifico.data() + e + 1 + (cientifico[e + 1] == '+' ? 1 : 0),
                    cientifico.data() + cientifico.size(), expoente);
    const int k = static_cast<int>(digitos.size());
    const int n = expoente + 1; // where the decimal point falls
    // All digits lie before the decimal point, so zeros fill the gap: 100 has digits "1" and n =
    // 3, giving "100.0". The ".0" keeps it from being read back as an integer.
    if (k <= n && n <= 21) {
        saida += digitos;
        saida.append(static_cast<std::size_t>(n - k), '0');
        // The point falls inside the digits: 123.45 has digits "12345" and n = 3, so three digits
        // go before the point and two after it.
        saida += ".0";
    } else if (0 < n && n <= 21) {
        saida.append(digitos, 0, static_cast<std::size_t>(n));
        saida += '.';
        // Small values with up to five zeros after the point: 0.000001 has n = -5 and is written
        // in full, while 0.0000001 has n = -6 and takes the exponent form below.
        saida.append(digitos, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        saida += "0.";
        saida.append(static_cast<std::size_t>(-n), '0');
        saida += digitos;
    } else {
        // One digit, the other digits after a point if there are any, then a signed exponent
        // without padding: 1e21 has n = 22 and becomes "1e+21", and 0.0000001 becomes "1e-7".
        saida += digitos[0];
        if (k > 1) {
            saida += '.';
            saida.append(digitos, 1);
        }
        saida += 'e';
        saida += n - 1 >= 0 ? '+' : '-';
        saida += std::to_string(std::abs(n - 1));
    }
}

// Keys in ascending UTF-16 order straight from their UTF-8 bytes: the two orders agree except
// between a character from U+E000 to U+FFFF (lead byte 0xEE or 0xEF) and one beyond U+FFFF (lead
// byte 0xF0 to 0xF4), which UTF-16 writes as surrogates below U+E000.
bool antesEmUtf16(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The comparison needs unsigned bytes; where char is signed, bytes from 0x80 up would
        // otherwise sort before ASCII.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        const bool xAlto = x == 0xEE || x == 0xEF;
        const bool yAlto = y == 0xEE || y == 0xEF;
        // Only the first differing byte decides. U+FF01 starts with 0xEF and U+1F600 with 0xF0,
        // yet in UTF-16 they start with FF01 and D83D, so the second one comes first.
        if (xAlto && y >= 0xF0) return false;
        if (yAlto && x >= 0xF0) return true;
        return x < y;
    }
    // One key is a prefix of the other here, and the shorter goes first. Equal keys give false, as
    // std::sort requires of a strict order.
    return a.size() < b.size();
}

// Appends the canonical text of one value and recurses into containers. There is no whitespace,
// object keys are sorted and numbers have a fixed layout, so equal content of the same number
// types gives the same bytes.
void escrever(std::string& saida, const Json& v, int profundidade) {
    // Every value is counted, not just containers: started at depth 0, the 1 in [[1]] is at depth
    // 2. The test comes before anything is written for the value and also bounds the recursion.
    if (profundidade > janela_mensagens_protocolo::profundidadeMaxima) throw protocolo();
    switch (v.type()) {
    case Json::value_t::null:
        saida += "null";
        return;
    case Json::value_t::boolean:
        saida += v.get<bool>() ? "true" : "false";
        return;
    // Signed and unsigned integers are separate cases because neither 64-bit type holds the whole
    // range of the other. Integers get no ".0", so 1 and 1.0 stay distinct.
    case Json::value_t::number_integer:
        saida += std::to_string(v.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        saida += std::to_string(v.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        escreverReal(saida, v.get<double>());
        return;
    case Json::value_t::string:
        escreverTexto(saida, v.get_ref<const std::string&>());
        return;
    case Json::value_t::array: {
        saida += '[';
        bool primeiro = true;
        for (const Json& e : v) {
            if (!primeiro) saida += ',';
            primeiro = false;
            escrever(saida, e, profundidade + 1);
        }
        saida += ']';
        return;
    }
    case Json::value_t::object: {
        // Sorts pointers to the entries, which leaves the object untouched and avoids copying
        // nested values. The pointers stay valid because v is not changed during the call.
        std::vector<const std::pair<const std::string, Json>*> entradas;
        entradas.reserve(v.size());
        for (const auto& e : v.get_ref<const Json::object_t&>())
            entradas.push_back(&e);
        std::sort(entradas.begin(), entradas.end(),
                  [](const auto* a, const auto* b) { return antesEmUtf16(a->first, b->first); });
        saida += '{';
        bool primeiro = true;
        for (const auto* e : entradas) {
            if (!primeiro) saida += ',';
            primeiro = false;
            escreverTexto(saida, e->first);
            saida += ':';
            escrever(saida, e->second, profundidade + 1);
        }
        saida += '}';
        return;
    }
    default:
        throw protocolo(); // binary values and anything else JSON has no text for
    }
}

// ---- argument rules ----

// Length in UTF-16 code units of a valid UTF-8 text.
qsizetype unidades(const std::string& s) {
    qsizetype n = 0;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

using Validador = std::function<bool(const Json&)>;

// One rule for one argument field: the test for a value that is there, and whether the field may
// be left out.
struct Campo {
    Validador aceita;
    bool opcional = false;
};

using Regras = std::vector<std::pair<const char*, Campo>>;

// The limit is in UTF-16 units, not bytes, so an accented letter counts as 1 although it takes two
// bytes. A NUL is refused anywhere in the text, and vazioPermitido decides only about the empty
// text.
bool texto(const Json& v, qsizetype maximo, bool vazioPermitido) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    if (s.find('\0') != std::string::npos) return false;
    const qsizetype n = unidades(s);
    return n <= maximo && (vazioPermitido || n >= 1);
}

bool identificador(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    for (const char ch : s) {
        // Without the cast, a platform with signed char would see the bytes of an accented letter
        // as negative, hence below 0x20, and refuse the identifier.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    const qsizetype n = unidades(s);
    return n >= 1 && n <= 512;
}

bool casa(const Json& v, const QRegularExpression& r) {
    return v.is_string() && r.match(QString::fromStdString(v.get_ref<const std::string&>())).hasMatch();
}

bool capacidade(const Json& v) {
    static const QRegularExpression r(QStringLiteral("^[A-Za-z0-9_-]{1,160}$"));
    return casa(v, r);
}

bool vazio(const Json& v) {
    return v.is_string() && v.get_ref<const std::string&>().empty();
}

// Range test that never mixes signed and unsigned. The parser stores non-negative integers as
// unsigned, while code may build them as signed, so both forms must be handled. Floating values
// such as 5.0 are refused.
bool inteiro(const Json& v, qint64 minimo, qint64 maximo) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const auto n = v.get<std::int64_t>();
        return n >= minimo && n <= maximo;
    }
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        // The bounds are cast only once known not to be negative; a negative maximum cast to
        // unsigned would become huge and let every value through.
        return maximo >= 0 && n <= static_cast<std::uint64_t>(maximo) &&
               (minimo <= 0 || n >= static_cast<std::uint64_t>(minimo));
    }
    return false;
}

bool escolha(const Json& v, std::initializer_list<const char*> opcoes) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return std::any_of(opcoes.begin(), opcoes.end(), [&](const char* o) { return s == o; });
}

// An empty list passes, and duplicates are not looked for; only the number of elements and each
// element by itself are tested.
bool lista(const Json& v, std::size_t maximo, const Validador& elemento) {
    if (!v.is_array() || v.size() > maximo) return false;
    return std::all_of(v.begin(), v.end(), [&](const Json& e) { return elemento(e); });
}

bool nomeDeArquivo(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    // The explicit length 5 is needed because the set begins with a NUL; built from the plain
    // literal, the set would be empty and no character would be refused.
    if (s.find_first_of(std::string_view("\0/\\\r\n", 5)) != std::string::npos) return false;
    const qsizetype n = unidades(s);
    return n >= 1 && n <= 255;
}

// Only lower-case "type/subtype" passes. Parameters are refused with it, since the pattern allows
// neither ";" nor a space: "text/plain; charset=utf-8" fails.
bool tipoMime(const Json& v) {
    static const QRegularExpression r(
        QStringLiteral("^[a-z0-9][a-z0-9!#$&^_.+-]*/[a-z0-9][a-z0-9!#$&^_.+-]*$"));
    return v.is_string() && unidades(v.get_ref<const std::string&>()) <= 120 && casa(v, r);
}

bool pedacoBase64(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    // 65,536 bytes encode to 21,846 groups of four characters, which is 87,384. A longer text
    // cannot be a valid piece, so it is refused before the work of decoding it.
    if (s.size() >= 87'385) return false;
    const QByteArray texto = QByteArray::fromStdString(s);
    const auto lido = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    if (!lido || lido.decoded.isEmpty() || lido.decoded.size() > 65'536) return false;
    // Only the standard text of those bytes: no other alphabet, no missing or extra padding.
    return lido.decoded.toBase64() == texto;
}

bool emojiDeReacao(const Json& v) {
    return v.is_string() && emojis_mensagens::emojiDeReacaoMensagensValido(
                                QString::fromStdString(v.get_ref<const std::string&>()));
}

bool chaveDaTentativa(const Json& v) {
    static const QRegularExpression r(QStringLiteral("^[0-9a-f]{24}$"));
    return casa(v, r);
}

Campo obrigatorio(Validador v) {
    return Campo{std::move(v), false};
}
Campo opcional(Validador v) {
    return Campo{std::move(v), true};
}

// The v… helpers return a test with its limits captured by value, so the tests kept in the static
// table never refer to finished calls.
Validador vTexto(qsizetype maximo, bool vazioPermitido) {
    return [=](const Json& v) { return texto(v, maximo, vazioPermitido); };
}
Validador vInteiro(qint64 minimo, qint64 maximo) {
    return [=](const Json& v) { return inteiro(v, minimo, maximo); };
}
Validador vIdOuVazio() {
    return [](const Json& v) { return vazio(v) || identificador(v); };
}

// 2 to the power of 53: up to this value a double holds every integer exactly. It bounds the
// integer fields "antes" and "adiarAte".
constexpr qint64 dois53 = 9'007'199'254'740'992;

// The argument fields of each command. A command that takes no arguments, such as sugerir, has no
// entry, and validarArgumentosJanelaMensagens then allows no field at all. The table is filled
// once on first use and only read afterwards.
const QHash<ComandoJanelaMensagens, Regras>& regras() {
    using C = ComandoJanelaMensagens;
    static const QHash<C, Regras> r = [] {
        QHash<C, Regras> m;
        const Campo mensagemId = obrigatorio(identificador);
        m[C::ler] = {{"limite", opcional(vInteiro(1, 200))},
                     {"antes", opcional(vInteiro(0, dois53))},
                     {"antesId", opcional(vIdOuVazio())}};
        m[C::guardarRascunho] = {{"texto", obrigatorio(vTexto(65'536, true))},
                                 {"textoEsperado", obrigatorio(vTexto(65'536, true))}};
        for (C c : {C::destinosEncaminhamento, C::verificarEnvio, C::arquivoParaSistema})
            m[c] = {{"mensagemId", mensagemId}};
        // The field itself is required but may be an empty text, unlike the mensagemId of other
        // commands, which needs at least one character.
        m[C::fixar] = {{"mensagemId", obrigatorio(vIdOuVazio())}};
        m[C::digitando] = {
            {"ativo", obrigatorio([](const Json& v) { return v.is_boolean(); })},
            {"estado", opcional([](const Json& v) { return escolha(v, {"digitando", "gravando"}); })},
            {"ultima", opcional(vIdOuVazio())}};
        m[C::reagir] = {{"mensagemId", mensagemId}, {"emoji", obrigatorio(emojiDeReacao)}};
        m[C::encaminhar] = {{"mensagemId", mensagemId}, {"capacidade", obrigatorio(capacidade)}};
        m[C::transferirSite] = {{"capacidade", obrigatorio(capacidade)}};
        m[C::atribuir] = {
            {"capacidade", obrigatorio([](const Json& v) { return vazio(v) || capacidade(v); })}};
        m[C::definirModo] = {{"modo", obrigatorio([](const Json& v) {
                                  return escolha(v, {"padrao", "desligado", "sugerir", "automatico"});
                              })}};
        m[C::etiquetar] = {{"etiquetas", obrigatorio([](const Json& v) {
                                return lista(v, 80, [](const Json& e) { return texto(e, 160, false); });
                            })}};
        m[C::concluirSite] = {{"motivo", obrigatorio([](const Json& v) {
                                   return escolha(v, {"resolvida", "semResposta", "outro"});
                               })}};
        m[C::enviarModelo] = {
            {"capacidade", obrigatorio(capacidade)},
            {"variaveis", obrigatorio([](const Json& v) { return lista(v, 128, vTexto(4'096, true)); })}};
        m[C::obterMidia] = {{"mensagemId", mensagemId},
                            {"inicio", obrigatorio(vInteiro(0, 16'777'216))},
                            {"limite", obrigatorio(vInteiro(1, 65'536))}};
        m[C::enviarTexto] = {{"texto", obrigatorio(vTexto(65'536, true))},
                             {"respondeA", opcional(vIdOuVazio())},
                             {"sugestao", opcional(vTexto(65'536, true))}};
        m[C::enviarNota] = {
            {"texto", obrigatorio(vTexto(65'536, true))},
            {"mencoes", opcional([](const Json& v) { return lista(v, 128, identificador); })}};
        // The limits of these two commands fit together: indexes 0 to 255 with pieces of at most
        // 65,536 bytes cover exactly the largest total, 256 × 65,536 = 16,777,216. Change one and
        // the others must follow.
        m[C::anexoIniciar] = {{"nome", obrigatorio(nomeDeArquivo)},
                              {"mime", obrigatorio(tipoMime)},
                              {"total", obrigatorio(vInteiro(1, 16'777'216))},
                              {"legenda", opcional(vTexto(65'536, true))},
                              {"voz", opcional([](const Json& v) { return v.is_boolean(); })}};
        m[C::anexoParte] = {{"uploadcap", obrigatorio(capacidade)},
                            {"indice", obrigatorio(vInteiro(0, 255))},
                            {"bytesBase64", obrigatorio(pedacoBase64)}};
        for (C c : {C::anexoCancelar, C::enviarAnexo})
            m[c] = {{"uploadcap", obrigatorio(capacidade)}};
        m[C::atendimentoPrioridade] = {{"prioridade", obrigatorio([](const Json& v) {
                                            return escolha(v, {"baixa", "normal", "alta", "urgente"});
                                        })}};
        m[C::atendimentoEquipe] = {{"idOferecido", obrigatorio(identificador)}};
        m[C::atendimentoEtiquetas] = {
            {"idsOferecidos", obrigatorio([](const Json& v) { return lista(v, 100, identificador); })}};
        m[C::atendimentoEstado] = {{"estado", obrigatorio([](const Json& v) {
                                        return escolha(v, {"aberta", "resolvida", "adiada"});
                                    })},
                                   {"adiarAte", opcional(vInteiro(0, dois53))}};
        // Besides the offered id, these two need a chaveDaTentativa made of 24 lower-case
        // hexadecimal digits; the other commands that take an offered id do not have this field.
        for (C c : {C::atendimentoEnviarResposta, C::atendimentoAplicarMacro})
            m[c] = {{"idOferecido", obrigatorio(identificador)},
                    {"chaveDaTentativa", obrigatorio(chaveDaTentativa)}};
        m[C::atendimentoRegistrarConsentimento] = {
            {"ativo", obrigatorio([](const Json& v) { return v.is_boolean(); })},
            {"fonte", obrigatorio(vTexto(120, true))},
            {"evidencia", obrigatorio(vTexto(500, true))}};
        return m;
    }();
    return r;
}

} // namespace

// ---- configuration ----

ConfiguracaoJanelaMensagens::ConfiguracaoJanelaMensagens(int porta, QString token)
    : _porta(porta), _token(std::move(token)) {
    // Both ways to get a configuration, nova() and the parsed launch arguments, end in this
    // constructor, so the checks cannot be bypassed by either. A port out of range and a bad token
    // raise the same error.
    if (_porta < 1 || _porta > 65535 || !tokenValido().match(_token).hasMatch()) throw falhaDeArgumentos();
}

// 32 random bytes give 64 hexadecimal digits, and toHex writes them in lower case, which is the
// form tokenValido() asks for. A port outside 1 to 65535 still throws.
ConfiguracaoJanelaMensagens ConfiguracaoJanelaMensagens::nova(int porta) {
    return ConfiguracaoJanelaMensagens(porta, QString::fromLatin1(cifra::aleatorios(32).toHex()));
}

// These three arguments are what analisarArgumentosJanelaMensagens expects back, with nothing else
// beside them.
QStringList ConfiguracaoJanelaMensagens::argumentos() const {
    return argumentosPublicos() << argumentoSecreto();
}

// Leaves the token out, so that a caller can pass or show these two apart from argumentoSecreto().
QStringList ConfiguracaoJanelaMensagens::argumentosPublicos() const {
    return {u"--lumora-mensagens-window=1"_qs, u"--lumora-mensagens-port="_qs + QString::number(_porta)};
}

QString ConfiguracaoJanelaMensagens::argumentoSecreto() const {
    return u"--lumora-mensagens-token="_qs + _token;
}

// ---- errors ----

ErroProtocoloJanelaMensagens::ErroProtocoloJanelaMensagens(CodigoJanelaMensagens codigo)
    : std::runtime_error("janela_mensagens_" + nome(codigo).toStdString()), _codigo(codigo) {}

// A type separate from ErroProtocoloJanelaMensagens with its own text prefix, so a handler can
// tell a refused command from a broken frame even when the code is the same.
ComandoJanelaMensagensRecusado::ComandoJanelaMensagensRecusado(CodigoJanelaMensagens codigo)
    : std::runtime_error("janela_mensagens_recusado_" + nome(codigo).toStdString()), _codigo(codigo) {}

namespace janela_mensagens_protocolo {

QString nome(EstadoRespostaJanelaMensagens estado) {
    return nomesDeEstados().at(static_cast<int>(estado));
}
QString nome(CodigoJanelaMensagens codigo) {
    return nomesDeCodigos().at(static_cast<int>(codigo));
}
QString nome(ComandoJanelaMensagens comando) {
    return nomesDeComandos().at(static_cast<int>(comando));
}
std::optional<EstadoRespostaJanelaMensagens> estadoDe(const QString& n) {
    return procurar<EstadoRespostaJanelaMensagens>(nomesDeEstados(), n);
}
std::optional<CodigoJanelaMensagens> codigoDe(const QString& n) {
    return procurar<CodigoJanelaMensagens>(nomesDeCodigos(), n);
}
std::optional<ComandoJanelaMensagens> comandoDe(const QString& n) {
    return procurar<ComandoJanelaMensagens>(nomesDeComandos(), n);
}
const QList<ComandoJanelaMensagens>& comandos() {
    static const QList<ComandoJanelaMensagens> c = [] {
        QList<ComandoJanelaMensagens> l;
        for (int i = 0; i < nomesDeComandos().size(); ++i)
            l << static_cast<ComandoJanelaMensagens>(i);
        return l;
    }();
    return c;
}

// Deliberately looser than the real argument form: any letter case and any position in the
// argument count. A misspelt window argument is thus recognised as a request for the window and
// then fails, instead of being taken for an ordinary start.
bool pedeJanelaMensagens(const QStringList& argumentos) {
    for (const QString& a : argumentos)
        if (a.contains(u"--lumora-mensagens"_qs, Qt::CaseInsensitive)) return true;
    return false;
}

// Gives nullopt only when no argument mentions the window; after that, anything but the exact
// three arguments throws. They may come in any order. The list must not contain the program path,
// which would match no form.
std::optional<ConfiguracaoJanelaMensagens> analisarArgumentosJanelaMensagens(const QStringList& argumentos) {
    if (!pedeJanelaMensagens(argumentos)) return std::nullopt;

    static const QRegularExpression forma(
        QStringLiteral("^--lumora-mensagens-(window|port|token)=([^\\s=]+)$"));
    static const QRegularExpression porta(QStringLiteral("^[1-9][0-9]{0,4}$"));
    QHash<QString, QString> valores;
    for (const QString& a : argumentos) {
        const auto m = forma.match(a);
        // Refusing unknown and repeated names here is what makes the count of three below enough
        // to prove that window, port and token are all present.
        if (!m.hasMatch() || valores.contains(m.captured(1))) throw falhaDeArgumentos();
        valores.insert(m.captured(1), m.captured(2));
    }
    // The port pattern refuses signs and leading zeros, so "080" fails here. It still lets 99999
    // through, which the constructor refuses, and its five digits always fit toInt().
    if (argumentos.size() != 3 || valores.value(u"window"_qs) != u"1" ||
        !porta.match(valores.value(u"port"_qs)).hasMatch())
        throw falhaDeArgumentos();
    // The configuration checks the range and the token itself.
    return ConfiguracaoJanelaMensagens(valores.value(u"port"_qs).toInt(), valores.value(u"token"_qs));
}

// profundidade is the depth given to the outermost value, so text meant to sit inside another
// structure can start deeper and reach the limit earlier.
std::string jsonCanonicoJanelaMensagens(const Json& valor, int profundidade) {
    std::string saida;
    escrever(saida, valor, profundidade);
    return saida;
}

QByteArray bytesCanonicos(const Json& valor) {
    return QByteArray::fromStdString(jsonCanonicoJanelaMensagens(valor));
}

// Checks run from cheap to costly: size, UTF-8, nesting and keys, then the full parse. Only the
// size has its own code; the other refusals use "protocolo". The text need not be canonical:
// spaces and any key order are accepted.
Json decodificarQuadroJanelaMensagens(QByteArrayView bytes, qint64 limite) {
    if (bytes.size() < 1 || bytes.size() > limite)
        throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::tamanho);
    if (!bytes.isValidUtf8()) throw protocolo();

    // One pass that bounds the nesting and finds a key written twice in one object, before the
    // parser (which would keep the last of two equal keys) sees the text.
    struct Aberto {
        // Tells objects from arrays, because only in an object can a text be a key. Each open
        // object has its own set of keys, so the same key in two different objects is fine.
        bool objeto;
        std::unordered_set<std::string> chaves;
    };
    std::vector<Aberto> pilha;
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '{' || c == '[') {
            pilha.push_back(Aberto{c == '{', {}});
            if (pilha.size() > static_cast<std::size_t>(profundidadeMaxima)) throw protocolo();
        } else if (c == '}' || c == ']') {
            // Only the balance matters here; whether the bracket matches the kind that was opened
            // is left to the parser below.
            if (pilha.empty()) throw protocolo();
            pilha.pop_back();
        } else if (c == '"') {
            // Texts are stepped over as a whole, so brackets inside them do not count as nesting.
            const qsizetype inicio = i;
            bool escapes = false;
            ++i;
            while (i < n && p[i] != '"') {
                if (p[i] == '\\') {
                    escapes = true;
                    // Skips the character after the backslash, so an escaped quote does not end
                    // the text. A backslash at the very end moves i past n, and the test after the
                    // loop catches that.
                    ++i;
                }
                ++i;
            }
            if (i >= n) throw protocolo();
            const qsizetype fim = i; // the closing quote
            qsizetype j = i + 1;
            while (j < n && (p[j] == ' ' || p[j] == '\t' || p[j] == '\r' || p[j] == '\n'))
                ++j;
            // A text followed by a colon inside an object is a key; a text value is followed by a
            // comma or a closing bracket and is not recorded.
            if (j < n && p[j] == ':' && !pilha.empty() && pilha.back().objeto) {
                std::string chave;
                if (escapes) {
                    try {
                        chave = json::ler(std::string_view(p + inicio, fim - inicio + 1)).get<std::string>();
                    } catch (...) {
                        throw protocolo();
                    }
                } else {
                    chave.assign(p + inicio + 1, fim - inicio - 1);
                }
                if (!pilha.back().chaves.insert(std::move(chave)).second) throw protocolo();
            }
        }
    }

    Json valor;
    try {
        valor = json::ler(std::string_view(p, n));
    } catch (const json::ErroDeFormato&) {
        throw protocolo();
    } catch (const Json::exception&) {
        throw protocolo();
    }
    if (!valor.is_object()) throw protocolo();
    return valor;
}

// Unknown fields are refused first, then each rule is applied. A field that is optional must be
// left out, not sent as null: a null counts as present, and no rule accepts it. Text lengths are
// right only for valid UTF-8, which the request constructor ensures beforehand.
void validarArgumentosJanelaMensagens(ComandoJanelaMensagens comando, const Json& argumentos) {
    if (!argumentos.is_object()) throw protocolo();
    static const Regras semCampos;
    const auto it = regras().constFind(comando);
    const Regras& r = it == regras().constEnd() ? semCampos : *it;
    for (auto e = argumentos.begin(); e != argumentos.end(); ++e)
        if (std::none_of(r.begin(), r.end(), [&](const auto& c) { return e.key() == c.first; }))
            throw protocolo();
    for (const auto& [chave, campo] : r) {
        const auto e = argumentos.find(chave);
        if (e == argumentos.end()) {
            if (!campo.opcional) throw protocolo();
            continue;
        }
        if (!campo.aceita(*e)) throw protocolo();
    }
}

// Gives the command's own limit plus two seconds: ler waits 7 seconds, resumir 152, and a command
// without a case, such as enviarTexto, 27.
std::chrono::milliseconds limiteEsperaComandoJanelaMensagens(ComandoJanelaMensagens comando) {
    using C = ComandoJanelaMensagens;
    int segundos = 25;
    switch (comando) {
    case C::resumir:
    case C::encaminhar:
        segundos = 150;
        break;
    case C::sugerir:
        segundos = 120;
        break;
    case C::enviarAnexo:
        segundos = 90;
        break;
    case C::atendimentoAbrir:
        segundos = 75;
        break;
    case C::obterMidia:
    case C::arquivoParaSistema:
        segundos = 60;
        break;
    case C::enviarNota:
    case C::atendimentoCarregar:
    case C::atendimentoPrioridade:
    case C::atendimentoEquipe:
    case C::atendimentoEtiquetas:
    case C::atendimentoEstado:
        segundos = 50;
        break;
    case C::verificarEnvio:
        segundos = 20;
        break;
    case C::ler:
    case C::abrir:
    case C::fechar:
    case C::registrarFalhaRascunho:
    case C::guardarRascunho:
    case C::fixar:
    case C::descartarSugestao:
    case C::digitando:
    case C::pararDigitacao:
    case C::anexoIniciar:
    case C::anexoParte:
    case C::anexoCancelar:
        segundos = 5;
        break;
    default:
        break;
    }
    return std::chrono::seconds(segundos + 2);
}

// Parsing the text again gives a value with no tie to the caller's object, so later changes there
// cannot reach it. Being const and shared, it can be held by several copies of a request without
// being duplicated.
std::shared_ptr<const Json> _congelarJson(const std::string& canonico) {
    return std::make_shared<const Json>(json::ler(std::string_view(canonico)));
}

} // namespace janela_mensagens_protocolo

// ---- frames ----

namespace {

// True for signed and unsigned integers alike, false for 1.0: a frame with "versao": 1.0 is
// refused.
bool inteiroJson(const Json& v) {
    return v.is_number_integer();
}

std::optional<qint64> comoInteiro(const Json& v) {
    // The unsigned case must come first, because is_number_integer() is also true for unsigned
    // values. Read as signed, 9223372036854775808 would turn negative; here it gives nullopt.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(n);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

} // namespace

PedidoJanelaMensagens::PedidoJanelaMensagens(const Json& argumentos, ComandoJanelaMensagens comando,
                                             qint64 seq)
    : _seq(seq), _comando(comando) {
    namespace p = janela_mensagens_protocolo;
    if (!argumentos.is_object()) throw protocolo();
    // Writing comes before validation because it refuses invalid UTF-8, which the length rules
    // rely on. The text is also reused for _conteudo, for example ["ler",{"limite":50}]. As seq is
    // not part of it, two requests with the same command and arguments have equal content whatever
    // their numbers.
    const std::string canonico = p::jsonCanonicoJanelaMensagens(argumentos);
    _argumentos = p::_congelarJson(canonico);
    if (seq < 1 || seq > p::maiorSeq) throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::sequencia);
    // Tests the frozen copy, not the parameter, so what was checked is exactly what the request
    // keeps. As seq is tested earlier, a request wrong in both reports "sequencia".
    p::validarArgumentosJanelaMensagens(comando, *_argumentos);
    // The same text as the canonical JSON of [name, arguments], without taking a level of depth
    // from the arguments.
    _conteudo = '[' + p::jsonCanonicoJanelaMensagens(p::nome(comando).toStdString()) + ',' + canonico + ']';
}

PedidoJanelaMensagens PedidoJanelaMensagens::deJson(const Json& quadro) {
    // Exactly four entries, together with the four lookups below, means that no unknown key can be
    // present.
    if (!quadro.is_object() || quadro.size() != 4) throw protocolo();
    const auto versao = quadro.find("versao");
    const auto seq = quadro.find("seq");
    const auto comando = quadro.find("comando");
    const auto argumentos = quadro.find("argumentos");
    if (versao == quadro.end() || seq == quadro.end() || comando == quadro.end() ||
        argumentos == quadro.end())
        throw protocolo();
    // comoInteiro gives nullopt for a number too large, and nullopt compares unequal to 1, so such
    // a version is refused as well.
    if (!inteiroJson(*versao) || comoInteiro(*versao) != 1 || !inteiroJson(*seq) || !comando->is_string() ||
        !argumentos->is_object())
        throw protocolo();
    const auto c = janela_mensagens_protocolo::comandoDe(QString::fromStdString(comando->get<std::string>()));
    if (!c) throw protocolo();
    const auto numero = comoInteiro(*seq);
    // A number beyond 64 bits is out of range as much as 0 is.
    if (!numero) throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::sequencia);
    // The range of seq and the argument rules are left to the constructor, so requests read from a
    // frame and requests built in code pass the same checks.
    return PedidoJanelaMensagens(*argumentos, *c, *numero);
}

Json PedidoJanelaMensagens::paraJson() const {
    Json o = Json::object();
    o["argumentos"] = *_argumentos;
    o["comando"] = janela_mensagens_protocolo::nome(_comando).toStdString();
    o["seq"] = _seq;
    o["versao"] = 1;
    return o;
}

RespostaJanelaMensagens::RespostaJanelaMensagens(qint64 seq, EstadoRespostaJanelaMensagens estado,
                                                 std::optional<CodigoJanelaMensagens> codigo,
                                                 std::optional<Json> dados)
    : _seq(seq), _estado(estado), _codigo(codigo) {
    // A reply may carry 0, while a request starts at 1. Out of range is a "protocolo" error here,
    // not "sequencia" as in a request.
    if (seq < 0 || seq > janela_mensagens_protocolo::maiorSeq) throw protocolo();
    if (dados) {
        // Data belongs to the state ok alone; even a JSON null given as data is refused with
        // another state. The code is not tied to any state.
        if (estado != EstadoRespostaJanelaMensagens::ok) throw protocolo();
        _dados = std::make_shared<const Json>(std::move(*dados));
    }
}

RespostaJanelaMensagens RespostaJanelaMensagens::deJson(const Json& quadro) {
    if (!quadro.is_object()) throw protocolo();
    // The keys are checked by name rather than by count, as in the request, because "codigo" and
    // "dados" may be missing.
    for (auto it = quadro.begin(); it != quadro.end(); ++it)
        if (it.key() != "versao" && it.key() != "seq" && it.key() != "estado" && it.key() != "codigo" &&
            it.key() != "dados")
            throw protocolo();
    const auto versao = quadro.find("versao");
    const auto seq = quadro.find("seq");
    const auto estado = quadro.find("estado");
    if (versao == quadro.end() || !inteiroJson(*versao) || comoInteiro(*versao) != 1) throw protocolo();
    if (seq == quadro.end() || !inteiroJson(*seq)) throw protocolo();
    const auto numero = comoInteiro(*seq);
    if (!numero || *numero < 0 || *numero > janela_mensagens_protocolo::maiorSeq) throw protocolo();
    if (estado == quadro.end() || !estado->is_string()) throw protocolo();
    const auto e = janela_mensagens_protocolo::estadoDe(QString::fromStdString(estado->get<std::string>()));
    if (!e) throw protocolo();
    std::optional<CodigoJanelaMensagens> codigo;
    if (const auto c = quadro.find("codigo"); c != quadro.end()) {
        if (!c->is_string()) throw protocolo();
        codigo = janela_mensagens_protocolo::codigoDe(QString::fromStdString(c->get<std::string>()));
        // A code name that is not in the list refuses the whole reply instead of being dropped.
        if (!codigo) throw protocolo();
    }
    std::optional<Json> dados;
    if (const auto d = quadro.find("dados"); d != quadro.end()) {
        if (*e != EstadoRespostaJanelaMensagens::ok) throw protocolo();
        dados = *d;
    }
    return RespostaJanelaMensagens(*numero, *e, codigo, std::move(dados));
}

Json RespostaJanelaMensagens::paraJson() const {
    Json o = Json::object();
    if (_codigo) o["codigo"] = janela_mensagens_protocolo::nome(*_codigo).toStdString();
    // A reply in state ok always has "dados", with null when there is none, while other states
    // never write the key, which deJson would refuse there.
    if (_estado == EstadoRespostaJanelaMensagens::ok) o["dados"] = _dados ? *_dados : Json();
    o["estado"] = janela_mensagens_protocolo::nome(_estado).toStdString();
    o["seq"] = _seq;
    o["versao"] = 1;
    return o;
}
