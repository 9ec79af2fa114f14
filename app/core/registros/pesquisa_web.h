#pragma once

// Web search records shared by the search tool and its providers.

#include <QString>
#include <stdexcept>

// One web-search hit.
struct ResultadoPesquisa {
    QString titulo;
    QString url;
    QString trecho;
    QString fonte;
};

// A search failure whose message is shown to the person.
class FalhaPesquisa : public std::runtime_error {
public:
    explicit FalhaPesquisa(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};
