#include "core/ferramentas/pergunta_para_pessoa.h"

#include <QSet>

std::optional<PerguntaParaPessoa> PerguntaParaPessoa::deArgumentos(const Json& argumentos) {
    if (!argumentos.is_object()) return std::nullopt;
    PerguntaParaPessoa p;
    if (const Json* q = json::campo(argumentos, "pergunta"); q && q->is_string())
        p.pergunta = json::qs(*q).trimmed();
    if (p.pergunta.isEmpty()) return std::nullopt;
    const Json* opcoes = json::campo(argumentos, "opcoes");
    if (!opcoes || !opcoes->is_array()) return std::nullopt;
    QSet<QString> vistas;
    for (const Json& o : *opcoes) {
        if (!o.is_string()) return std::nullopt;
        const QString texto = json::qs(o).simplified();
        if (texto.isEmpty() || texto.size() > kMaximoDaOpcao) return std::nullopt;
        const QString chave = texto.toCaseFolded();
        if (vistas.contains(chave)) return std::nullopt;
        vistas.insert(chave);
        p.opcoes << texto;
    }
    if (p.opcoes.size() < 2 || p.opcoes.size() > 6) return std::nullopt;
    if (const Json* outra = json::campo(argumentos, "permitir_outra")) {
        if (outra->is_boolean())
            p.permitirOutra = outra->get<bool>();
        else if (outra->is_string())
            p.permitirOutra = json::qs(*outra).trimmed().toLower() != u"false";
    }
    return p;
}

PerguntaParaPessoa::Responsavel& PerguntaParaPessoa::responsavel() {
    static Responsavel r;
    return r;
}
