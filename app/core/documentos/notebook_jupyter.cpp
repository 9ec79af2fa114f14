#include "core/documentos/notebook_jupyter.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void falhar(const QString& mensagem) {
    throw json::ErroDeFormato(mensagem.toStdString());
}

// Deep enough for any notebook, shallow enough that a hostile file cannot exhaust the stack.
constexpr std::size_t kProfundidade = 256;

const QString kPrefixoDoErro = u"FormatException: "_s;

QString textoDe(const Json* v) {
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

const Json* objetoEm(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_object() ? v : nullptr;
}

void escrever(std::string& saida, const Json& v, const std::string& indentacao, int nivel) {
    auto quebrar = [&](int n) {
        saida += '\n';
        for (int i = 0; i < n; ++i)
            saida += indentacao;
    };
    if (v.is_object()) {
        if (v.empty()) {
            saida += "{}";
            return;
        }
        saida += '{';
        bool primeiro = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!primeiro) saida += ',';
            primeiro = false;
            quebrar(nivel + 1);
            saida += Json(it.key()).dump(-1, ' ', false);
            saida += ": ";
            escrever(saida, it.value(), indentacao, nivel + 1);
        }
        quebrar(nivel);
        saida += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            saida += "[]";
            return;
        }
        saida += '[';
        bool primeiro = true;
        for (const Json& item : v) {
            if (!primeiro) saida += ',';
            primeiro = false;
            quebrar(nivel + 1);
            escrever(saida, item, indentacao, nivel + 1);
        }
        quebrar(nivel);
        saida += ']';
    } else {
        saida += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// The last white space removed, the first lines kept, each output bounded.
QString cortar(const QString& texto) {
    qsizetype n = texto.size();
    while (n > 0 && texto[n - 1].isSpace())
        --n;
    const QStringList linhas = texto.left(n).split(u'\n');
    QString r = linhas.mid(0, NotebookJupyter::kLinhasDaSaida).join(u'\n');
    if (r.size() > NotebookJupyter::kCaracteresDaSaida) r = r.left(NotebookJupyter::kCaracteresDaSaida) + u"…"_s;
    if (linhas.size() > NotebookJupyter::kLinhasDaSaida)
        r += u"\n… (+"_s + QString::number(linhas.size() - NotebookJupyter::kLinhasDaSaida) + u" linhas)"_s;
    return r;
}

} // namespace

NotebookJupyter NotebookJupyter::ler(const QString& texto) {
    NotebookJupyter n;
    try {
        n._raiz = json::ler(std::string_view(texto.toStdString()), kProfundidade);
    } catch (const json::ErroDeFormato& e) {
        QString motivo = QString::fromUtf8(e.what());
        if (motivo.startsWith(kPrefixoDoErro)) motivo.remove(0, kPrefixoDoErro.size());
        falhar(u"O notebook não é um JSON válido: "_s + motivo);
    }
    if (!n._raiz.is_object()) falhar(u"O notebook não é um objeto JSON."_s);
    const Json* versao = json::campo(n._raiz, "nbformat");
    if (!versao || !versao->is_number() || std::trunc(versao->get<double>()) < 4)
        falhar(u"Só edito notebooks nbformat 4 (este é "_s +
               (!versao || versao->is_null() ? u"desconhecido"_s : json::formaDeTexto(*versao)) + u")."_s);
    const Json* celulas = json::campo(n._raiz, "cells");
    if (!celulas || !celulas->is_array()) falhar(u"O notebook não tem a lista \"cells\"."_s);
    static const QRegularExpression indentacao(u"^\\{\\s*\\n([ \\t]+)\""_s);
    if (const auto m = indentacao.match(texto); m.hasMatch()) n._indentacao = m.captured(1);
    n._terminaEmLinha = texto.endsWith(u'\n');
    return n;
}

Json& NotebookJupyter::_celulas() {
    return _raiz["cells"];
}

const Json& NotebookJupyter::_celulas() const {
    return _raiz.at("cells");
}

int NotebookJupyter::quantidade() const {
    return int(_celulas().size());
}

void NotebookJupyter::_conferirIndice(int numero, int limite) {
    if (numero >= 1 && numero <= limite) return;
    if (limite == 0) falhar(u"O notebook não tem células."_s);
    const QString m = QString::number(limite);
    falhar(u"Célula "_s + QString::number(numero) + u" não existe: o notebook tem "_s + m + u" (numeradas de 1 a "_s +
           m + u")."_s);
}

Json& NotebookJupyter::_celula(int numero) {
    _conferirIndice(numero, quantidade());
    Json& c = _celulas()[size_t(numero - 1)];
    if (!c.is_object()) falhar(u"A célula "_s + QString::number(numero) + u" está corrompida."_s);
    return c;
}

Json NotebookJupyter::dividirFonte(const QString& texto) {
    QString t = texto;
    t.replace(u"\r\n"_s, u"\n"_s);
    Json r = Json::array();
    qsizetype inicio = 0;
    for (qsizetype i = t.indexOf(u'\n'); i >= 0; i = t.indexOf(u'\n', inicio)) {
        r.push_back(json::utf8(t.mid(inicio, i - inicio + 1)));
        inicio = i + 1;
    }
    if (inicio < t.size()) r.push_back(json::utf8(t.mid(inicio)));
    return r;
}

QString NotebookJupyter::juntarFonte(const Json* fonte) {
    if (!fonte || fonte->is_null()) return {};
    if (fonte->is_array()) {
        QString r;
        for (const Json& parte : *fonte)
            r += parte.is_null() ? QString() : json::formaDeTexto(parte);
        return r;
    }
    return json::formaDeTexto(*fonte);
}

QString NotebookJupyter::fonteDe(int numero) const {
    return juntarFonte(json::campo(const_cast<NotebookJupyter*>(this)->_celula(numero), "source"));
}

std::optional<QString> NotebookJupyter::_tipoValido(const std::optional<QString>& tipo) {
    if (!tipo || tipo->trimmed().isEmpty()) return std::nullopt;
    const QString t = tipo->trimmed().toLower();
    if (t == u"code" || t == u"markdown" || t == u"raw") return t;
    falhar(u"Tipo de célula inválido: "_s + *tipo + u" (use code ou markdown)."_s);
}

void NotebookJupyter::_ajustarAoTipo(Json& celula, const QString& tipo) {
    celula["cell_type"] = json::utf8(tipo);
    if (tipo == u"code") {
        celula["execution_count"] = nullptr;
        celula["outputs"] = Json::array();
    } else {
        celula.erase("execution_count");
        celula.erase("outputs");
    }
    if (!celula.contains("metadata")) celula["metadata"] = Json::object();
}

bool NotebookJupyter::_exigeId() const {
    const Json* versao = json::campo(_raiz, "nbformat");
    const Json* menor = json::campo(_raiz, "nbformat_minor");
    if (versao && versao->is_number() && versao->get<double>() > 4) return true;
    return menor && menor->is_number() && menor->get<double>() >= 5;
}

QString NotebookJupyter::_idNovo() const {
    QSet<QString> usados;
    for (const Json& c : _celulas())
        if (c.is_object()) usados.insert(textoDe(json::campo(c, "id")));
    static const char16_t digitos[] = u"0123456789abcdef";
    while (true) {
        QString id;
        for (int i = 0; i < 8; ++i)
            id += QChar(digitos[QRandomGenerator::global()->bounded(16)]);
        if (!usados.contains(id)) return id;
    }
}

void NotebookJupyter::substituir(int numero, const QString& fonte, const std::optional<QString>& tipo) {
    const std::optional<QString> valido = _tipoValido(tipo);
    Json& c = _celula(numero);
    const Json* atual = json::campo(c, "cell_type");
    const QString t = valido ? *valido : (atual && !atual->is_null() ? json::formaDeTexto(*atual) : u"code"_s);
    c["source"] = dividirFonte(fonte);
    _ajustarAoTipo(c, t);
}

void NotebookJupyter::inserir(std::optional<int> posicao, const QString& fonte, const std::optional<QString>& tipo) {
    const int limite = quantidade() + 1;
    const int p = posicao.value_or(limite);
    _conferirIndice(p, limite);
    const QString t = _tipoValido(tipo).value_or(u"code"_s);
    Json c = Json::object();
    c["cell_type"] = json::utf8(t);
    if (_exigeId()) c["id"] = json::utf8(_idNovo());
    c["metadata"] = Json::object();
    c["source"] = dividirFonte(fonte);
    _ajustarAoTipo(c, t);
    Json& lista = _celulas();
    lista.insert(lista.begin() + (p - 1), std::move(c));
}

QString NotebookJupyter::remover(int numero) {
    const QString fonte = fonteDe(numero);
    Json& lista = _celulas();
    lista.erase(lista.begin() + (numero - 1));
    return fonte;
}

QString NotebookJupyter::serializar() const {
    std::string saida;
    escrever(saida, _raiz, json::utf8(_indentacao), 0);
    if (_terminaEmLinha) saida += '\n';
    return QString::fromStdString(saida);
}

QString NotebookJupyter::_resumirSaida(const Json& saida) {
    const QString tipo = textoDe(json::campo(saida, "output_type"));
    if (tipo == u"stream") {
        const QString nome = textoDe(json::campo(saida, "name"));
        return u'[' + (nome.isEmpty() ? u"stream"_s : nome) + u"] "_s + cortar(juntarFonte(json::campo(saida, "text")));
    }
    if (tipo == u"error")
        return u"[erro] "_s + textoDe(json::campo(saida, "ename")) + u": "_s +
               cortar(textoDe(json::campo(saida, "evalue")));
    if (tipo == u"execute_result" || tipo == u"display_data") {
        const Json* dados = objetoEm(saida, "data");
        const Json vazio = Json::object();
        const Json& d = dados ? *dados : vazio;
        QStringList chaves;
        QStringList imagens;
        for (auto it = d.begin(); it != d.end(); ++it) {
            chaves << QString::fromStdString(it.key());
            if (chaves.back().startsWith(u"image/"_s)) imagens << chaves.back();
        }
        QStringList partes;
        if (!imagens.isEmpty()) partes << u"[imagem "_s + imagens.join(u", "_s) + u']';
        if (d.contains("text/plain")) partes << cortar(juntarFonte(&d.at("text/plain")));
        else if (d.contains("text/html")) partes << u"[html]"_s;
        if (partes.isEmpty()) return u'[' + tipo + u": "_s + chaves.join(u", "_s) + u']';
        return partes.join(u' ');
    }
    const Json* bruto = json::campo(saida, "output_type");
    return u'[' + (bruto && !bruto->is_null() ? json::formaDeTexto(*bruto) : u"saída"_s) + u']';
}

QString NotebookJupyter::renderizar() const {
    const Json& celulas = _celulas();
    QString linguagem;
    if (const Json* meta = objetoEm(_raiz, "metadata")) {
        if (const Json* k = objetoEm(*meta, "kernelspec")) linguagem = textoDe(json::campo(*k, "language"));
        if (linguagem.isEmpty())
            if (const Json* l = objetoEm(*meta, "language_info")) linguagem = textoDe(json::campo(*l, "name"));
    }
    QString r = u"[Notebook Jupyter com "_s + QString::number(celulas.size()) + u" célula(s)"_s +
                (linguagem.isEmpty() ? QString() : u", linguagem "_s + linguagem) +
                u". Esta é uma leitura por célula, não o JSON do arquivo: para mudar, use editar_notebook com o "
                u"número da célula.]\n"_s;
    int i = 0;
    for (const Json& c : celulas) {
        r += u"\n### Célula "_s + QString::number(++i);
        if (!c.is_object()) {
            r += u" [corrompida]\n"_s;
            continue;
        }
        const Json* tipo = json::campo(c, "cell_type");
        const QString t = tipo && !tipo->is_null() ? json::formaDeTexto(*tipo) : u"code"_s;
        r += u" ["_s + t + u']';
        const Json* execucao = json::campo(c, "execution_count");
        if (t == u"code" && execucao && !execucao->is_null())
            r += u" (execução "_s + json::formaDeTexto(*execucao) + u')';
        r += u'\n';
        const QString fonte = juntarFonte(json::campo(c, "source"));
        r += (fonte.isEmpty() ? u"(vazia)"_s : fonte) + u'\n';
        const Json* saidas = json::campo(c, "outputs");
        if (saidas && saidas->is_array() && !saidas->empty()) {
            r += u"--- saídas ("_s + QString::number(saidas->size()) + u") ---\n"_s;
            for (const Json& s : *saidas)
                if (s.is_object()) r += _resumirSaida(s) + u'\n';
        }
    }
    qsizetype n = r.size();
    while (n > 0 && r[n - 1].isSpace())
        --n;
    return r.left(n);
}
